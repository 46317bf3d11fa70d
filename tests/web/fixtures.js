// The packages the page's tests read, made in a scratch directory of their
// own by the native tavpkg (the sample's two disks are the project's), and
// floppy images of their volumes made by mkfs.fat and mcopy, as a user's
// disks copied to image files would be.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '../..');
const corpus = process.env.TAV_CORPUS_DIR || path.resolve(root, '../shared/corpus');
const site = process.env.TAV_WEB_SITE || path.join(root, 'build/web');
const tavpkg = process.env.TAV_TAVPKG || path.join(root, 'build/native/cli/tavpkg');

// Why the tests that need a tool cannot run: null when they can.
function missing(what) {
  if (what === 'site' && !fs.existsSync(path.join(site, 'tavweb.wasm')))
    return `no page in ${site} (scripts/web makes it)`;
  if (what === 'tavpkg' && !fs.existsSync(tavpkg)) return `no native tavpkg at ${tavpkg}`;
  if (what === 'images') {
    try {
      execFileSync('sh', ['-c', 'PATH="$PATH:/usr/sbin:/sbin" command -v mkfs.fat && command -v mcopy'], { stdio: 'ignore' });
    } catch (e) {
      return 'no mkfs.fat or mcopy (dosfstools, mtools)';
    }
  }
  return null;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tavweb-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// The sample: its two disks (both named sample.pkg) and the files it holds.
const sample = {
  volumes: ['disk1', 'disk2'].map((d) => path.join(root, 'examples', d, 'sample.pkg')),
  files: ['README.TXT', 'AGENDA.TXT', 'NOTES.TXT', 'PRICES.TXT'].map((n) => path.join(root, 'examples/files', n)),
};

// A package of the corpus's files cut into volumes of `diskSize` bytes: the
// volume files, by disk, and the files, in the list's order.
function corpusPackage(name, diskSize) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  const files = fs.readdirSync(path.join(corpus, 'bench')).sort().map((f) => path.join(corpus, 'bench', f));
  const args = ['create', path.join(dir, `${name}.pkg`), ...files, '--short-names'];
  if (diskSize) args.push('--disk-size', String(diskSize));
  execFileSync(tavpkg, args, { stdio: 'ignore' });
  const volumes = diskSize
    ? fs.readdirSync(dir).filter((d) => /^disk\d+$/.test(d)).sort((a, b) => a.slice(4) - b.slice(4))
      .map((d) => path.join(dir, d, `${name}.pkg`))
    : [path.join(dir, `${name}.pkg`)];
  return { volumes, files };
}

// A 1.44 MB floppy image holding the file under its name; at `image`.
function floppyImage(file, image) {
  execFileSync('sh', ['-c', 'PATH="$PATH:/usr/sbin:/sbin" mkfs.fat -C "$1" 1440 >/dev/null && mcopy -i "$1" "$2" ::',
    'sh', image, file]);
  return image;
}

// The file at `p` as the page is given it.
const given = (p, name) => ({ name: name || path.basename(p), bytes: new Uint8Array(fs.readFileSync(p)) });

module.exports = { root, site, tavpkg, scratch, missing, sample, corpusPackage, floppyImage, given };
