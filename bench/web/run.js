// The page's speed, one run: listing the package of a 1.44 MB floppy image
// under Node (the module as the page's worker runs it: the image written to
// its file system, the package found, its list read), and unpacking every
// file of a larger package in the page in headless Chromium ("Download all
// as .zip", from the click to the download) against the native
// `tavpkg extract` of the same package, measured in the same run.
// `node bench/web/run.js` after scripts/web and the native build.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const f = require('../../tests/web/fixtures');
const browser = require('../../tests/web/browser');

const ms = (start) => Number(process.hrtime.bigint() - start) / 1e6;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The corpus's files `copies` times over, under names of their own.
function files(copies) {
  const dir = path.join(f.scratch, `files${copies}`);
  fs.mkdirSync(dir);
  const corpus = path.join(f.root, '../shared/corpus/bench');
  for (let k = 0; k < copies; ++k)
    for (const name of fs.readdirSync(corpus).sort())
      fs.copyFileSync(path.join(corpus, name), path.join(dir, `${k}${name.replace(/[^A-Za-z0-9]/g, '').slice(0, 7)}.${k}`));
  return dir;
}

function create(name, dir) {
  const pkg = path.join(f.scratch, `${name}.pkg`);
  execFileSync(path.join(f.root, 'build/native/cli/tavpkg'), ['create', pkg, dir, '--short-names'], { stdio: 'ignore' });
  return pkg;
}

async function listFloppy() {
  const TavWeb = require(path.join(f.site, 'tavweb.js'));
  const pkg = create('floppy', files(1));
  const image = f.floppyImage(pkg, path.join(f.scratch, 'floppy.img'));
  let start = process.hrtime.bigint();
  const unpacker = await TavWeb.unpacker();
  const load = ms(start);
  const given = [f.given(image)];
  const times = [];
  for (let run = 0; run < 21; ++run) {
    start = process.hrtime.bigint();
    const listed = unpacker.open(given);
    times.push(ms(start));
    if (!listed.opened) throw new Error(listed.messages.join('\n'));
  }
  console.log(`list: ${fs.statSync(pkg).size} bytes of package in a 1.44 MB image, ` +
    `${times[0].toFixed(1)} ms first, ${median(times).toFixed(1)} ms median of 21 (module loaded in ${load.toFixed(0)} ms)`);
}

async function extractInPage() {
  const pkg = create('large', files(8));
  const bytes = fs.readdirSync(path.join(f.scratch, 'files8')).reduce((s, n) => s + fs.statSync(path.join(f.scratch, 'files8', n)).size, 0);
  const out = path.join(f.scratch, 'out');
  let start = process.hrtime.bigint();
  execFileSync(path.join(f.root, 'build/native/cli/tavpkg'), ['extract', pkg, '-C', out, '-q', '--yes'], { stdio: 'ignore' });
  const native = ms(start);

  const site = await browser.serve(f.site);
  const b = await browser.browse();
  try {
    await b.page.goto(site.url);
    start = process.hrtime.bigint();
    await b.page.setInputFiles('#files', [pkg]);
    await b.page.locator('#rows tr').first().waitFor({ timeout: 60000 });
    const listed = ms(start);
    start = process.hrtime.bigint();
    const [download] = await Promise.all([b.page.waitForEvent('download', { timeout: 120000 }),
      b.page.getByRole('button', { name: 'Download all as .zip' }).click()]);
    const clicked = ms(start);
    const page = await b.page.evaluate(() => performance.getEntriesByName('unpack all')[0].duration);
    await download.path();
    const saved = ms(start);
    console.log(`extract: ${fs.statSync(pkg).size} bytes of package, ${bytes} of files: ` +
      `native tavpkg extract ${native.toFixed(0)} ms, the page ${page.toFixed(0)} ms to its zip ` +
      `(listed in ${listed.toFixed(0)} ms; from the click, the download ${clicked.toFixed(0)} ms, ` +
      `saved by the browser ${saved.toFixed(0)} ms); ` +
      `ratio ${(native / page).toFixed(2)}`);
  } finally {
    await b.close();
    await site.close();
  }
}

(async () => {
  const why = f.missing('site') || f.missing('tavpkg') || f.missing('images') || browser.missing();
  if (why) throw new Error(`cannot run: ${why}`);
  await listFloppy();
  await extractInPage();
})().catch((e) => { console.error(e.message); process.exit(1); });
