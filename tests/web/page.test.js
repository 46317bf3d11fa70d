// The page as a person uses it, in headless Chromium: the sample's disks
// chosen in the wrong order, the table read, one file and the zip of all
// downloaded and compared byte for byte (and date for date) with the
// originals; a damaged package shows the system's message.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const f = require('./fixtures');
const browser = require('./browser');

const skip = browser.missing() || false;

// The entries of a zip of stored files, from its local headers:
// [{name, date, time, bytes}].
function unzip(zip) {
  const entries = [];
  for (let at = 0; zip.readUInt32LE(at) === 0x04034b50;) {
    const size = zip.readUInt32LE(at + 18), nameLength = zip.readUInt16LE(at + 26), extra = zip.readUInt16LE(at + 28);
    assert.strictEqual(zip.readUInt16LE(at + 8), 0, 'stored');
    const start = at + 30 + nameLength + extra;
    entries.push({
      name: zip.toString('utf8', at + 30, at + 30 + nameLength),
      time: zip.readUInt16LE(at + 10), date: zip.readUInt16LE(at + 12),
      bytes: zip.subarray(start, start + size),
    });
    at = start + size;
  }
  return entries;
}

async function downloaded(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }), click()]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// The page served (from `dir`) and loaded in a new browser, both ended
// with the test.
async function load(t, dir = f.site) {
  const site = await browser.serve(dir);
  const b = await browser.browse();
  t.after(async () => { await b.close(); await site.close(); });
  await b.page.goto(site.url);
  return b.page;
}

test('the page lists the sample and gives its files', { skip }, async (t) => {
  const page = await load(t);
  // Disk 2 first: the page finds the package's first disk by its header.
  await page.setInputFiles('#files', [f.sample.volumes[1], f.sample.volumes[0]]);
  await page.locator('#rows tr').first().waitFor({ timeout: 10000 });

  const rows = await page.$$eval('#rows tr', (trs) => trs.map((tr) => [...tr.children].slice(0, 3).map((c) => c.textContent)));
  assert.deepStrictEqual(rows.map((r) => r[0]), f.sample.files.map((p) => path.basename(p)));
  assert.deepStrictEqual(rows.map((r) => Number(r[1].replace(/,/g, ''))), f.sample.files.map((p) => fs.statSync(p).size));
  for (const r of rows) assert.match(r[2], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  assert.strictEqual(await page.textContent('#caption'), 'Files of sample.pkg');
  assert.deepStrictEqual(await page.$$eval('thead th', (ths) => ths.map((th) => th.getAttribute('scope'))), ['col', 'col', 'col', 'col']);
  // The zip's button has the focus once the list is there.
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'zip');

  await t.test('one file', async () => {
    const got = await downloaded(page, () => page.getByRole('button', { name: 'Download PRICES.TXT' }).click());
    assert.strictEqual(got.name, 'PRICES.TXT');
    assert.ok(got.bytes.equals(fs.readFileSync(f.sample.files[3])));
  });

  await t.test('all as a zip, with the dates of the list', async () => {
    const got = await downloaded(page, () => page.getByRole('button', { name: 'Download all as .zip' }).click());
    assert.strictEqual(got.name, 'sample.zip');
    const entries = unzip(got.bytes);
    assert.deepStrictEqual(entries.map((e) => e.name), rows.map((r) => r[0]));
    entries.forEach((e, i) => {
      assert.ok(e.bytes.equals(fs.readFileSync(f.sample.files[i])), `${e.name}: the bytes differ`);
      const pad = (n) => String(n).padStart(2, '0');
      const shown = `${1980 + (e.date >>> 9)}-${pad((e.date >>> 5) & 15)}-${pad(e.date & 31)} ` +
        `${pad(e.time >>> 11)}:${pad((e.time >>> 5) & 63)}:${pad((e.time & 31) * 2)}`;
      assert.strictEqual(shown, rows[i][2], `${e.name}: dated as listed`);
    });
    assert.match(await page.textContent('#status'), /^4 files unpacked into sample\.zip\.$/);
  });

  // [what, the files given, the message shown once all are asked for]
  const damaged = path.join(f.scratch, 'damaged', 'sample.pkg');
  fs.mkdirSync(path.dirname(damaged), { recursive: true });
  fs.writeFileSync(damaged, fs.readFileSync(f.sample.volumes[0]).fill(0x55, 700, 1100));
  const text = path.join(f.scratch, 'notes.txt');
  fs.writeFileSync(text, 'not a package at all, only some text');
  // A stored package whose list gives its first file 4 GB.
  const huge = path.join(f.scratch, 'huge', 'sample.pkg');
  fs.mkdirSync(path.dirname(huge));
  require('child_process').execFileSync(f.tavpkg, ['create', huge, f.sample.files[0], '--stored'], { stdio: 'ignore' });
  const bytes = fs.readFileSync(huge);
  bytes.writeUInt32LE(0xFFFFFFF0, bytes.indexOf(Buffer.from([0x43, 0x02, 0, 0]), bytes.indexOf('README.TXT')));
  fs.writeFileSync(huge, bytes);
  const failures = [
    ['a size past the data', [huge], 'File README.TXT is corrupt.  Unpackaging has been cancelled.'],
    ['a damaged package', [damaged, f.sample.volumes[1]], 'File sample.pkg is corrupt.  Unpackaging has been cancelled.'],
    ['a disk missing', [f.sample.volumes[0]], 'Disk #2 is needed: give its volume file or floppy image with the others.'],
    ['no package', [text], 'File notes.txt is not a valid Tavrin package presentation file.'],
  ];
  for (const [what, files, said] of failures) {
    await t.test(`${what} shows its message`, async () => {
      await page.evaluate(() => { document.querySelector('#messages').textContent = ''; document.querySelector('#status').textContent = ''; });
      await page.setInputFiles('#files', files);
      // Listed, or found to hold no package.
      await page.waitForFunction(() => /bytes\.$|given\.$/.test(document.querySelector('#status').textContent), null, { timeout: 10000 });
      const zip = page.getByRole('button', { name: 'Download all as .zip' });
      if (await zip.isEnabled()) await zip.click();
      await page.waitForFunction(() => document.querySelector('#messages').textContent !== '', null, { timeout: 10000 });
      assert.deepStrictEqual(await page.$$eval('#messages p', (ps) => ps.map((x) => x.textContent)), [said]);
      // The message has the focus, where a screen reader reads it.
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'messages');
    });
  }
});

test('a large package shows how far the reading is', { skip: skip || f.missing('tavpkg') || false }, async (t) => {
  const p = f.corpusPackage('large', null);
  const page = await load(t);
  await page.setInputFiles('#files', p.volumes);
  await page.locator('#rows tr').first().waitFor({ timeout: 10000 });
  // What the meter showed, as it changed.
  await page.evaluate(() => {
    window.shown = [];
    new MutationObserver(() => window.shown.push([!document.querySelector('#meter').hidden, document.querySelector('#progress').value]))
      .observe(document.querySelector('#meter'), { attributes: true, subtree: true });
    const bar = document.querySelector('#progress');
    const set = Object.getOwnPropertyDescriptor(HTMLProgressElement.prototype, 'value').set;
    Object.defineProperty(bar, 'value', { set(v) { set.call(this, v); window.shown.push([!document.querySelector('#meter').hidden, v]); }, get() { return this.getAttribute('value'); } });
  });
  await downloaded(page, () => page.getByRole('button', { name: 'Download all as .zip' }).click());
  const shown = await page.evaluate(() => window.shown);
  const total = p.files.reduce((sum, x) => sum + fs.statSync(x).size, 0);
  assert.ok(shown.some(([visible, v]) => visible && v > 0 && v < total), `moved while shown: ${JSON.stringify(shown)}`);
  assert.ok(shown.some(([visible, v]) => visible && v === total), 'came to the whole');
  assert.strictEqual(await page.isHidden('#meter'), true);
});

test('a package read in shares gives its files in order, and its failure once', { skip: skip || f.missing('tavpkg') || false }, async (t) => {
  // The corpus's files over disks, read by the worker and its helpers a
  // share each (as many as the browser has processors for, up to four).
  const p = f.corpusPackage('shared', 400000);
  assert.ok(p.volumes.length >= 3, `${p.volumes.length} disks`);
  const last = p.volumes.length;
  // The volumes, that of `disk` with 400 bytes overwritten at `at`.
  const damaged = (disk, at) => {
    const to = path.join(f.scratch, `shared-damaged${disk}`, `disk${disk}`, 'shared.pkg');
    fs.mkdirSync(path.dirname(to), { recursive: true });
    const bytes = fs.readFileSync(p.volumes[disk - 1]);
    fs.writeFileSync(to, bytes.fill(0x55, at, at + 400));
    return p.volumes.map((v, i) => (i === disk - 1 ? to : v));
  };
  const corrupt = (name) => `File ${name} is corrupt.  Unpackaging has been cancelled.`;
  const page = await load(t);
  // [what, the files given, the message shown once all are asked for]
  const cases = [
    ['whole', p.volumes, null],
    ['its last disk missing', p.volumes.slice(0, -1), `Disk #${last} is needed: give its volume file or floppy image with the others.`],
    // In the second file, where the reading ends in the first share, and
    // in the last file.
    ['its first disk damaged', damaged(1, 120000), corrupt(path.basename(p.files[1]))],
    ['its last disk damaged', damaged(last, 1000), corrupt(path.basename(p.files[p.files.length - 1]))],
  ];
  for (const [what, files, said] of cases) {
    await t.test(what, async () => {
      await page.evaluate(() => { document.querySelector('#status').textContent = ''; });
      await page.setInputFiles('#files', files);
      await page.waitForFunction(() => /bytes\.$/.test(document.querySelector('#status').textContent), null, { timeout: 10000 });
      const got = await downloaded(page, () => page.getByRole('button', { name: 'Download all as .zip' }).click());
      const entries = unzip(got.bytes);
      // In the list's order, the files before the one that failed.
      entries.forEach((e, i) => {
        assert.ok(e.bytes.equals(fs.readFileSync(p.files[i])), `${e.name}: the bytes differ`);
      });
      const status = await page.textContent('#status');
      const shown = await page.$$eval('#messages p', (ps) => ps.map((x) => x.textContent));
      if (said === null) {
        assert.strictEqual(status, `${p.files.length} files unpacked into shared.zip.`);
        assert.deepStrictEqual(shown, []);
      } else {
        assert.strictEqual(status, `${entries.length} of ${p.files.length} files unpacked into shared.zip.`);
        assert.ok(entries.length > 0 && entries.length < p.files.length, status);
        assert.deepStrictEqual(shown, [said]);
      }
    });
  }
});

test('the page is used with the keyboard alone', { skip }, async (t) => {
  const page = await load(t);
  // The first stop is the file input, named by its label.
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'files');
  assert.match(await page.evaluate(() => document.activeElement.labels[0].textContent), /volume files or floppy images/);
  const choosing = page.waitForEvent('filechooser', { timeout: 10000 });
  // A round trip, after which the browser hands the chooser to the test.
  await page.evaluate(() => 0);
  await page.keyboard.press('Space');
  const chooser = await choosing;
  await chooser.setFiles(f.sample.volumes);
  await page.locator('#rows tr').first().waitFor({ timeout: 10000 });
  // From the zip's button, which has the focus, back to the last file's.
  await page.keyboard.press('Shift+Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Download PRICES.TXT');
  const got = await downloaded(page, () => page.keyboard.press('Enter'));
  assert.ok(got.bytes.equals(fs.readFileSync(f.sample.files[3])));
});

test('a worker that fails is said, not waited for', { skip }, async (t) => {
  // [what, the file of the site that is not served]
  const cases = [
    ['its script cannot be loaded', 'tavweb.js'],
    ['its module cannot be loaded', 'tavweb.wasm'],
  ];
  for (const [what, missing] of cases) {
    await t.test(what, async (t) => {
      const dir = fs.mkdtempSync(path.join(f.scratch, 'site-'));
      for (const name of fs.readdirSync(f.site)) if (name !== missing) fs.copyFileSync(path.join(f.site, name), path.join(dir, name));
      const page = await load(t, dir);
      const told = 'Give the files to start the unpacker anew.';
      const saidSo = async () => {
        await page.waitForFunction((text) => document.querySelector('#status').textContent === text, told, { timeout: 10000 });
        const said = await page.$$eval('#messages p', (ps) => ps.map((x) => x.textContent));
        assert.strictEqual(said.length, 1, said.join('\n'));
        assert.match(said[0], /^The page's unpacker failed: ./);
        assert.strictEqual(await page.isDisabled('#zip'), true);
      };
      // Said once the page is loaded, before anything is given; and again
      // for the files given, with a worker started anew.
      await saidSo();
      await page.setInputFiles('#files', f.sample.volumes);
      assert.notStrictEqual(await page.textContent('#status'), told);
      await saidSo();
    });
  }
});
