// The module's script side, after emscripten's loader: TavWeb.unpacker()
// gives an Unpacker over a new instance of the module (in Node, and in the
// page's worker), and in a worker the page's requests are answered through
// one (see page.js).

// The folder of the module's file system where the files given stand.
const tavFolder = '/in';

// A name for each file given that no other has, in any case, and that is
// short whatever the user's is (the library's paths are at most 127 bytes):
// its number, with the extension it has (by which an image is known), and an
// underscore, so that no name begins another ("f1_" and "f12_").
function tavOwnNames(names) {
  return names.map((name, k) => {
    const extension = /\.[A-Za-z0-9]{1,4}$/.exec(name);
    return `f${k + 1}_${extension ? extension[0] : ''}`;
  });
}

class Unpacker {
  constructor(module) {
    this.module = module;
    this.given = new Map();  // own name -> the name the user gave
    this.files = [];         // the list opened last
  }

  // Opens the package among the files given ({name, bytes}, in any order):
  // { opened, first (the file given that holds disk 1), files: [{name,
  // size, date, time, plain}], messages,
  // missingDisk }: date and time as MS-DOS gives them, plain when the name
  // names a file and no place on every system.
  open(files) {
    const FS = this.module.FS;
    try { for (const name of FS.readdir(tavFolder)) if (name !== '.' && name !== '..') FS.unlink(`${tavFolder}/${name}`); }
    catch (e) { FS.mkdir(tavFolder); }
    const own = tavOwnNames(files.map((f) => f.name));
    this.given.clear();
    files.forEach((f, i) => {
      FS.writeFile(`${tavFolder}/${own[i]}`, f.bytes);
      this.given.set(own[i], f.name);
    });
    const opened = this.module.ccall('tav_open', 'number', ['string'], [own.join('\n')]) === 1;
    const list = [];
    const count = this.module._tav_file_count();
    for (let i = 0; i < count; ++i) {
      const stamp = this.module._tav_file_stamp(i) >>> 0;
      list.push({
        name: this.module.UTF8ToString(this.module._tav_file_name(i)),
        size: this.module._tav_file_size(i) >>> 0,
        date: stamp >>> 16,
        time: stamp & 0xFFFF,
        plain: this.module._tav_file_plain(i) === 1,
      });
    }
    const first = this.module.UTF8ToString(this.module._tav_package()).slice(tavFolder.length + 1);
    this.files = list;
    return {
      opened, files: list, first: this.given.get(first) || '',
      messages: this.messages(), missingDisk: this.module._tav_missing_disk(),
    };
  }

  // Reads the files at `indexes` (of the list, in its order): onChunk(index,
  // bytes) for each chunk of data (a view that is good until it returns),
  // onFileEnd(index, whole, crc) after each file, with the CRC-32 of the
  // bytes passed on. { whole, messages }.
  read(indexes, onChunk, onFileEnd) {
    const m = this.module;
    m.onChunk = onChunk;
    m.onFileEnd = onFileEnd;
    const at = m._malloc(4 * Math.max(indexes.length, 1));
    m.HEAPU32.set(indexes, at >>> 2);
    const whole = m._tav_read(at, indexes.length) === 1;
    m._free(at);
    return { whole, messages: this.messages() };
  }

  // What the library said, a message a line, the files named as the user
  // named them.
  messages() {
    const text = this.module.UTF8ToString(this.module._tav_messages());
    return text.split('\n').filter((line) => line !== '').map((line) => {
      for (const [own, name] of this.given) line = line.split(`${tavFolder}/${own}`).join(name);
      return line;
    });
  }
}

// In Node the module is read from beside this script: the loader of this
// emscripten would fetch() it, which Node's fetch cannot do for a path.
TavWeb.unpacker = async (options = {}) => {
  if (typeof process === 'object' && process.versions && process.versions.node && !options.wasmBinary)
    options = { ...options, wasmBinary: require('fs').readFileSync(`${__dirname}/tavweb.wasm`) };
  return new Unpacker(await TavWeb(options));
};

// In the page's worker, so that the page stays alive while a package is
// read: {open: [{name, bytes}]} is answered {listed}, and {read: indexes}
// with {progress: bytes} as the data comes, {file: index, bytes, crc,
// whole} for each file (its bytes as far as they came, and their CRC-32)
// and {done: {whole, messages}} at the end.
function readShare(unpacker, indexes, post) {
  // Each file's bytes in one block, handed over whole: of its listed size
  // once that many have come (a damaged list may give any size; the
  // library passes on none past it), grown as they come till then.
  let file = new Uint8Array(0), at = 0, done = 0, said = 0;
  const result = unpacker.read(indexes, (index, bytes) => {
    if (at + bytes.length > file.length) {
      const grown = new Uint8Array(Math.min(unpacker.files[index].size, Math.max(2 * file.length, at + bytes.length, 1 << 20)));
      grown.set(file.subarray(0, at));
      file = grown;
    }
    file.set(bytes, at);
    at += bytes.length;
    done += bytes.length;
    // Often enough for a moving meter, seldom enough to cost nothing.
    if (done - said >= 1 << 20) {
      said = done;
      post({ progress: done });
    }
  }, (index, whole, crc) => {
    const bytes = file.subarray(0, at);
    post({ file: index, bytes, crc, whole }, [bytes.buffer]);
    file = new Uint8Array(0);
    at = 0;
  });
  post({ progress: done });
  post({ done: result });
}

// The package has no index: each helper walks its records from the start
// and passes over the chunks of files not its own without expanding them,
// so that a reading of many files is shared among helpers of this worker
// (each a module of its own, given copies of the same files), a share of
// files in list order each, their answers passed on in that order.
const kHelpers = Math.min(((typeof navigator === 'object' && navigator.hardwareConcurrency) || 1), 4) - 1;
// A reading of fewer bytes is not worth a helper's walk.
const kShareBytes = 256 << 10;

class Helper {
  constructor(failed) {
    this.worker = new Worker(self.location.href, { name: 'helper' });
    this.answers = [];
    this.waiting = null;
    this.worker.onmessage = (event) => {
      if (event.data.failed) failed(event.data.failed);
      else if (event.data.listed === undefined) this.answers.push(event.data);
      if (event.data.done && this.waiting) this.waiting();
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      failed(`its helper failed: ${event.message || 'tavweb.js could not be loaded'}`);
    };
  }

  // Its answers to a reading, once it is done.
  read(indexes) {
    this.answers = [];
    this.worker.postMessage({ read: indexes });
    return new Promise((resolve) => {
      this.waiting = () => { this.waiting = null; resolve(this.answers); };
    });
  }
}

// The files at `indexes` in shares of about as many bytes each, in order.
function shares(unpacker, indexes, count) {
  const total = indexes.reduce((sum, i) => sum + unpacker.files[i].size, 0);
  count = Math.max(1, Math.min(count, indexes.length, Math.floor(total / kShareBytes)));
  const parts = Array.from({ length: count }, () => []);
  let before = 0;
  for (const i of indexes) {
    parts[count === 1 ? 0 : Math.min(count - 1, Math.floor(before * count / total))].push(i);
    before += unpacker.files[i].size;
  }
  return parts.filter((part) => part.length > 0);
}

// The shares read, this worker's first: their files and meter passed on
// in order, their messages kept. Once a share is not whole, the shares
// after it are not told: a reading ends at the file that fails, and what is
// wrong is said once. Every helper's answer is awaited all the same, so
// that none is still reading when the next request comes.
async function answerRead(unpacker, helpers, indexes) {
  const parts = shares(unpacker, indexes, helpers.length + 1);
  const asked = parts.slice(1).map((part, k) => helpers[k].read(part));
  let before = 0, now = 0, whole = true;  // bytes of the shares passed on, and of this one
  const messages = [];
  const pass = (m) => {
    if (m.progress !== undefined) {
      now = m.progress;
      self.postMessage({ progress: before + now });
    } else if (m.file !== undefined) {
      self.postMessage(m, [m.bytes.buffer]);
    } else {
      whole = m.done.whole;
      for (const line of m.done.messages) if (!messages.includes(line)) messages.push(line);
      before += now;
      now = 0;
    }
  };
  readShare(unpacker, parts[0], pass);
  for (const answers of await Promise.all(asked)) {
    if (!whole) break;
    answers.forEach(pass);
  }
  self.postMessage({ done: { whole, messages } });
}

async function answerPage(unpacker, helpers, request) {
  if (request.open) {
    // The helpers are given copies once the list is on its way: they open
    // theirs while the user reads it.
    self.postMessage({ listed: unpacker.open(request.open) });
    for (const helper of helpers) helper.worker.postMessage(request);
  } else if (helpers.length === 0) {
    readShare(unpacker, request.read, (m, transfer) => self.postMessage(m, transfer));
  } else {
    await answerRead(unpacker, helpers, request.read);
  }
}

// A module that cannot be loaded is told to the page at once, and one that
// fails while answering (memory that runs out aborts it) then, as
// {failed: why}: the page would otherwise wait for its answer for ever. A
// helper's failure is its worker's.
if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  // Said once: this worker's module and its helpers' may all fail alike.
  let told = false;
  const failed = (e) => {
    if (!told) self.postMessage({ failed: String((e && e.message) || e) });
    told = true;
  };
  const helpers = self.name === 'helper' ? [] : Array.from({ length: kHelpers }, () => new Helper(failed));
  const ready = TavWeb.unpacker();
  ready.catch(failed);
  // One request at a time, in the order they came.
  let answering = Promise.resolve();
  self.onmessage = (event) => {
    answering = answering.then(() => ready.then(
      (unpacker) => answerPage(unpacker, helpers, event.data).catch(failed), () => {}));
  };
}

if (typeof module === 'object' && module.exports) module.exports = TavWeb;
