// The page: the files given (chosen or dropped, in any order) go to the
// package library in a worker (tavweb.js); the page lists what it found,
// says what the library said, and offers each file, and all of them as a
// zip made here with the files' dates. Nothing leaves the computer.
'use strict';

const $ = (id) => document.getElementById(id);

// The worker that reads the packages (tavweb.js), started at once so that
// its module is loaded before the first files come, and anew after one that
// failed; the request it is answering: how to settle it, its meter, and the
// files read so far.
let worker = null;
let pending = null;
let failures = 0;  // of the workers so far

// Ends a request of a worker that failed: it was said already.
class WorkerFailure extends Error {}

function startWorker() {
  worker = new Worker('tavweb.js');
  worker.onmessage = (event) => {
    const m = event.data, p = pending;
    if (m.failed) workerFailed(m.failed);
    else if (!p) return;
    else if (m.listed) settle(() => p.resolve(m.listed));
    else if (m.progress !== undefined) p.onProgress && p.onProgress(m.progress);
    else if (m.file !== undefined) p.files.push(m);
    else if (m.done) settle(() => p.resolve({ ...m.done, files: p.files }));
  };
  // Its script that cannot be loaded, or an error of its own: the page
  // would otherwise wait for an answer for ever.
  worker.onerror = (event) => {
    event.preventDefault();
    workerFailed(event.message || 'tavweb.js could not be loaded');
  };
  worker.onmessageerror = () => workerFailed('its answer could not be read');
}

function settle(done) {
  pending = null;
  done();
}

// The worker failed (its module could not be loaded, memory ran out): it is
// ended, with the package it had open; the request it was answering ends,
// and the page says so and waits for the files again.
function workerFailed(why) {
  worker.terminate();
  worker = null;
  ++failures;
  const failure = new WorkerFailure(`The page's unpacker failed: ${why}`);
  const p = pending;
  if (p) settle(() => p.reject(failure));
  listed = null;
  $('rows').replaceChildren();
  $('list').classList.add('hidden');
  $('zip').disabled = true;
  $('meter').hidden = true;
  $('files').value = '';
  showMessages([failure.message]);
  say('Give the files to start the unpacker anew.');
}

// One request to the worker at a time: each waits for the one before, and
// ends unasked when a worker failed meanwhile (the package it was made for
// is no longer open).
let queue = Promise.resolve();
function ask(request, onProgress, transfer = []) {
  const since = failures;
  const answer = queue.then(() => new Promise((resolve, reject) => {
    if (failures !== since) {
      reject(new WorkerFailure('a worker failed before it was asked'));
      return;
    }
    if (!worker) startWorker();
    pending = { resolve, reject, onProgress, files: [] };
    worker.postMessage(request, transfer);
  }));
  queue = answer.catch(() => {});
  return answer;
}

// What the page does for the user, ended quietly when the worker failed.
const guarded = (action) => (...args) => action(...args).catch((e) => {
  if (!(e instanceof WorkerFailure)) throw e;
});

let listed = null;  // what the last package given holds

function say(text) { $('status').textContent = text; }

function showMessages(messages) {
  const box = $('messages');
  box.replaceChildren(...messages.map((text) => {
    const p = document.createElement('p');
    p.textContent = text;
    return p;
  }));
  if (messages.length > 0) box.focus();
}

const pad = (n) => String(n).padStart(2, '0');
// The list's MS-DOS date and time as the page shows them.
function dateText(file) {
  const year = 1980 + (file.date >>> 9), month = (file.date >>> 5) & 15, day = file.date & 31;
  const hour = file.time >>> 11, minute = (file.time >>> 5) & 63, second = (file.time & 31) * 2;
  return `${year}-${pad(month)}-${pad(day)} ${pad(hour)}:${pad(minute)}:${pad(second)}`;
}

// The files' bytes from which a reading shows its meter: fewer are read
// (a package of a few floppies) before a meter could be seen.
const kMeterBytes = 2 << 20;

function meter(total) {
  const box = $('meter'), bar = $('progress');
  bar.max = Math.max(total, 1);
  bar.value = 0;
  box.hidden = total < kMeterBytes;
  return {
    at: (bytes) => { bar.value = bytes; },
    end: () => { box.hidden = true; },
  };
}

// Reads the files at `indexes`: the files read ({file, bytes, crc, whole}),
// after saying what went wrong.
async function read(indexes, what) {
  const total = indexes.reduce((sum, i) => sum + listed.files[i].size, 0);
  $('progress-label').textContent = what;
  const m = meter(total);
  const result = await ask({ read: indexes }, m.at);
  m.end();
  showMessages(result.messages);
  return result;
}

function download(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

async function downloadOne(index) {
  const file = listed.files[index];
  say(`Unpacking ${file.name}...`);
  const result = await read([index], `Unpacking ${file.name}`);
  const got = result.files[0];
  if (got && got.whole) {
    download(new Blob([got.bytes]), file.name);
    say(`${file.name} unpacked.`);
  } else {
    say(`${file.name} could not be unpacked.`);
  }
}

// A zip of stored files: each file's local header and bytes, then the
// central directory; names in UTF-8, the list's dates and times as they are.
function zipOf(entries) {
  const parts = [], directory = [];
  const encoder = new TextEncoder();
  let offset = 0;
  for (const { name, bytes, crc, date, time } of entries) {
    const utf8 = encoder.encode(name);
    const header = (signature, central) => {
      const b = new DataView(new ArrayBuffer((central ? 46 : 30) + utf8.length));
      let at = 0;
      const u16 = (v) => { b.setUint16(at, v, true); at += 2; };
      const u32 = (v) => { b.setUint32(at, v, true); at += 4; };
      u32(signature);
      if (central) u16(20);       // made by: MS-DOS, version 2.0
      u16(10);                    // needed: 1.0, stored
      u16(0x0800);                // the name is UTF-8
      u16(0);                     // stored
      u16(time); u16(date); u32(crc); u32(bytes.length); u32(bytes.length);
      u16(utf8.length); u16(0);   // no extra field
      if (central) { u16(0); u16(0); u16(0); u32(0); u32(offset); }
      new Uint8Array(b.buffer).set(utf8, at);
      return b.buffer;
    };
    const local = header(0x04034b50, false);
    directory.push(header(0x02014b50, true));
    parts.push(local, bytes);
    offset += local.byteLength + bytes.length;
  }
  const size = directory.reduce((sum, d) => sum + d.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...directory, end.buffer], { type: 'application/zip' });
}

async function downloadAll() {
  const indexes = listed.files.map((f, i) => i).filter((i) => listed.files[i].plain);
  say('Unpacking every file...');
  $('zip').disabled = true;
  const start = performance.now();
  const result = await read(indexes, 'Unpacking every file');
  $('zip').disabled = false;
  const whole = result.files.filter((f) => f.whole).map((f) => ({ ...listed.files[f.file], bytes: f.bytes, crc: f.crc }));
  const zip = zipOf(whole);
  // What the unpacking took, up to the zip that the browser is handed, as
  // the browser's performance tools (and the benchmark) see it.
  performance.measure('unpack all', { start });
  if (whole.length > 0) download(zip, `${listed.stem}.zip`);
  say(result.whole && whole.length === listed.files.length
    ? `${whole.length} files unpacked into ${listed.stem}.zip.`
    : `${whole.length} of ${listed.files.length} files unpacked into ${listed.stem}.zip.`);
}

function showList() {
  const rows = listed.files.map((file, i) => {
    const tr = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = file.name;
    const size = document.createElement('td');
    size.className = 'size';
    size.textContent = file.size.toLocaleString('en');
    const date = document.createElement('td');
    date.textContent = dateText(file);
    const action = document.createElement('td');
    if (file.plain) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Download';
      button.setAttribute('aria-label', `Download ${file.name}`);
      button.addEventListener('click', guarded(() => downloadOne(i)));
      action.append(button);
    } else {
      action.textContent = 'Not a valid file name';
    }
    tr.append(name, size, date, action);
    return tr;
  });
  $('rows').replaceChildren(...rows);
  $('caption').textContent = `Files of ${listed.package}`;
  $('list').classList.toggle('hidden', rows.length === 0);
  $('zip').disabled = !listed.files.some((f) => f.plain);
}

async function give(fileList) {
  const given = [...fileList];
  if (given.length === 0) return;
  say(`Reading ${given.length === 1 ? given[0].name : `${given.length} files`}...`);
  const files = await Promise.all(given.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
  listed = await ask({ open: files }, null, files.map((f) => f.bytes.buffer));
  // The package is named after the file of its first disk.
  listed.package = listed.first || given[0].name;
  listed.stem = listed.package.replace(/\.[^.]*$/, '') || 'package';
  showMessages(listed.messages);
  showList();
  if (!listed.opened) {
    say('No package could be read from the files given.');
    return;
  }
  const bytes = listed.files.reduce((sum, f) => sum + f.size, 0);
  say(`${listed.files.length} files, ${bytes.toLocaleString('en')} bytes.`);
  if (listed.messages.length === 0) $('zip').focus();
}

$('files').addEventListener('change', guarded((event) => give(event.target.files)));
const drop = $('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  guarded(give)(event.dataTransfer.files);
});
$('zip').addEventListener('click', guarded(downloadAll));
startWorker();
