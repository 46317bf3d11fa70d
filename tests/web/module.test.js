// The module under Node, as the page's worker uses it: the sample listed,
// tested and extracted from its disks given in either order; a package over
// several disks given as volume files and as floppy images, shuffled; and
// damaged or incomplete input, which is said in the system's words.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const f = require('./fixtures');

const skip = f.missing('site') || false;
const TavWeb = skip ? null : require(path.join(f.site, 'tavweb.js'));

// Opens the files and reads every file of the list: what open and read
// said, and each file's bytes.
async function unpack(files, indexes) {
  const unpacker = await TavWeb.unpacker();
  const opened = unpacker.open(files);
  const bytes = new Map(), whole = new Map();
  const read = opened.opened
    ? unpacker.read(indexes || opened.files.map((_, i) => i),
      (i, chunk) => bytes.set(i, Buffer.concat([bytes.get(i) || Buffer.alloc(0), Buffer.from(chunk)])),
      (i, ok) => whole.set(i, ok))
    : null;
  return { opened, read, bytes, whole };
}

function assertUnpacked(r, originals) {
  assert.deepStrictEqual(r.opened.messages, []);
  assert.deepStrictEqual(r.opened.files.map((x) => x.size), originals.map((p) => fs.statSync(p).size));
  assert.strictEqual(r.read.whole, true, r.read.messages.join('\n'));
  originals.forEach((p, i) => {
    assert.strictEqual(r.whole.get(i), true, `${p} whole`);
    assert.ok((r.bytes.get(i) || Buffer.alloc(0)).equals(fs.readFileSync(p)), `${p}: the bytes differ`);
  });
}

test('the sample from its two disks, in either order', { skip }, async (t) => {
  const [disk1, disk2] = f.sample.volumes.map((v) => f.given(v));
  for (const [order, files] of [['disk 1 first', [disk1, disk2]], ['disk 2 first', [disk2, disk1]]]) {
    await t.test(order, async () => {
      const r = await unpack(files);
      assert.strictEqual(r.opened.opened, true);
      assert.deepStrictEqual(r.opened.files.map((x) => x.name), ['README.TXT', 'AGENDA.TXT', 'NOTES.TXT', 'PRICES.TXT']);
      // The dates are the list's, as MS-DOS keeps them: the year from 1980.
      for (const x of r.opened.files) assert.ok(x.date >>> 9 >= 0 && ((x.date >>> 5) & 15) >= 1, `${x.name} dated`);
      assertUnpacked(r, f.sample.files);
    });
  }
});

test('one file read alone, and a test that keeps nothing', { skip }, async () => {
  const files = f.sample.volumes.map((v) => f.given(v));
  const r = await unpack(files, [3]);
  assert.deepStrictEqual([...r.whole.keys()], [3]);
  assert.ok(r.bytes.get(3).equals(fs.readFileSync(f.sample.files[3])));
  const unpacker = await TavWeb.unpacker();
  unpacker.open(files);
  const ends = [];
  assert.strictEqual(unpacker.read([0, 1, 2, 3], () => {}, (i, ok) => ends.push([i, ok])).whole, true);
  assert.deepStrictEqual(ends, [[0, true], [1, true], [2, true], [3, true]]);
});

const toolsMissing = skip || f.missing('tavpkg') || f.missing('images') || false;
test('several disks, as volume files and as floppy images, in any order', { skip: toolsMissing }, async (t) => {
  const p = f.corpusPackage('spread', '360K');
  assert.ok(p.volumes.length >= 3, `${p.volumes.length} disks`);
  const images = p.volumes.map((v, k) => f.floppyImage(v, path.join(f.scratch, `disk${k + 1}.img`)));
  const shuffled = (list) => [list[list.length - 1], ...list.slice(1, -1).reverse(), list[0]];
  const cases = [
    ['volume files, last first', shuffled(p.volumes.map((v) => f.given(v)))],
    ['floppy images, last first', shuffled(images.map((v) => f.given(v)))],
    ['images and volume files mixed', p.volumes.map((v, k) => f.given(k % 2 ? images[k] : v)).reverse()],
  ];
  for (const [name, files] of cases) {
    await t.test(name, async () => assertUnpacked(await unpack(files), p.files));
  }
});

// A copy of the sample's disk 1 with its bytes from `at` on changed by `change`.
function damaged(at, change) {
  const bytes = new Uint8Array(fs.readFileSync(f.sample.volumes[0]));
  change(bytes, at);
  return { name: 'sample.pkg', bytes };
}

test('damaged and incomplete input is said in the system\'s words', { skip }, async (t) => {
  const [disk1, disk2] = f.sample.volumes.map((v) => f.given(v));
  const text = new TextEncoder().encode('not a package at all, only some text');
  const long = `${'Presentation of the year, '.repeat(6)}disk 1.pkg`;
  const cases = [
    // [what, files, whether the list is read, a message said (by open or read)]
    // The volume set reads every file as a disk in a drive, which could be
    // changed: the string table's words for a disk that holds no package.
    ['no package', [{ name: 'notes.txt', bytes: text }], false, 'File notes.txt is not a valid Tavrin package presentation file.'],
    // The library's paths are at most 127 bytes; a browser's file names are not.
    ['no package, under a long name', [{ name: long, bytes: text }], false, `File ${long} is not a valid Tavrin package presentation file.`],
    ['disk 2 missing', [disk1], true, 'Disk #2 is needed: give its volume file or floppy image with the others.'],
    // Disk 2 alone is a disk in the drive where disk 1 is wanted.
    ['disk 1 missing', [disk2], false, 'You have inserted disk #2 containing file sample.pkg. Please insert disk #1.'],
    ['a volume cut short', [{ name: 'sample.pkg', bytes: disk1.bytes.slice(0, 40) }, disk2], false,
      'Error occured reading from file sample.pkg.'],
    ['compressed data damaged', [damaged(700, (b, at) => b.fill(0x55, at, at + 400)), disk2], true,
      'File sample.pkg is corrupt.  Unpackaging has been cancelled.'],
  ];
  for (const [name, files, listed, said] of cases) {
    await t.test(name, async () => {
      const r = await unpack(files);
      assert.strictEqual(r.opened.opened, listed);
      const messages = [...r.opened.messages, ...(r.read ? r.read.messages : [])];
      assert.deepStrictEqual(messages, [said]);
      if (r.read) assert.strictEqual(r.read.whole, false);
      // The disk that the reading asked for and nobody gave: none while the
      // list is read from disk 1, and none when the wrong disk is given.
      if (name.startsWith('disk')) assert.strictEqual(r.opened.missingDisk, 0);
    });
  }
});

test('a name that names a place is said, and marked so that the zip leaves it out', { skip: skip || f.missing('tavpkg') || false }, async () => {
  // A package whose list is stored, so that a name in it can be changed.
  const dir = path.join(f.scratch, 'named');
  fs.mkdirSync(dir);
  const pkg = path.join(dir, 'named.pkg');
  require('child_process').execFileSync(f.tavpkg, ['create', pkg, ...f.sample.files.slice(0, 2), '--stored'], { stdio: 'ignore' });
  const bytes = new Uint8Array(fs.readFileSync(pkg));
  const at = Buffer.from(bytes).indexOf('README.TXT');
  bytes.set(new TextEncoder().encode('RE/DME.TXT'), at);
  const r = await unpack([{ name: 'named.pkg', bytes }]);
  assert.deepStrictEqual(r.opened.files.map((x) => [x.name, x.plain]), [['RE/DME.TXT', false], ['AGENDA.TXT', true]]);
  assert.deepStrictEqual(r.opened.messages, ['File name RE/DME.TXT is not a valid file name.']);
  assert.ok(r.bytes.get(1).equals(fs.readFileSync(f.sample.files[1])));
});
