// web/worker.js — runs the viewer once, on one picture, and tells the page what
// the emulated screen does. The page starts a new worker for every run, so each
// run begins with a fresh machine, as a new process would.
//
// Messages from the page: {type: 'prepare', module} (the compiled viewer, which
// the worker instantiates at once, so that a worker can wait ready for the next
// picture), then {type: 'run', args, adapter, files} once, then {type: 'key',
// code} for every key or click. Messages to the page: mode, palette, rows, text,
// tone, snapshot (with the PNG), done, failed.
'use strict';

importScripts('png.js', 'ravo-core.js');

const keys = [];
let ready = null;  // the instantiated viewer, once prepared
let started = false;
const textDecoder = new TextDecoder('utf-8');

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

// What the screen in core.cpp calls.
const page = {
  mode(biosMode, graphics, width, height) {
    post({type: 'mode', biosMode, graphics, width, height});
  },
  palette(rgb) {
    post({type: 'palette', rgb}, [rgb.buffer]);
  },
  rows(first, count, indices) {
    post({type: 'rows', first, count, indices}, [indices.buffer]);
  },
  text(bytes) {
    // A character split between two pieces of text is decoded whole.
    post({type: 'text', text: textDecoder.decode(bytes, {stream: true})});
  },
  tone(hertz) {
    post({type: 'tone', hertz});
  },
  snapshot(width, height, indices, rgb) {
    // Encoded here, off the page's thread; the page gets the finished file.
    encodeIndexedPng(width, height, indices, rgb).then(
        (png) => post({type: 'snapshot', width, height, png}, [png.buffer]),
        (error) => post({type: 'failed', reason: 'the PNG could not be made: ' + error}));
  },
  keyAvailable() {
    return keys.length > 0;
  },
  readKey() {
    return keys.length > 0 ? keys.shift() : 0x1C0D;
  },
};

function prepare(module) {
  return createRavo({
    page,
    // The page compiled the module once; every worker instantiates that.
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports)
          .then((instance) => receive(instance, module))
          .catch((error) => post({type: 'failed', reason: String(error)}));
      return {};
    },
    print(line) {
      post({type: 'text', text: line + '\n'});
    },
    printErr(line) {
      post({type: 'log', text: line});
    },
    onAbort(what) {
      post({type: 'failed', reason: what ? String(what) : 'it aborted'});
    },
  });
}

async function run(message) {
  const ravo = await ready;

  // The default palette files live beside the program (/ravo/ravo), where the
  // loader's second path finds them; the picture and a palette file of the
  // user's own in the current folder.
  ravo.FS.mkdir('/ravo');
  ravo.FS.mkdir('/pictures');
  ravo.FS.chdir('/pictures');
  for (const file of message.files) {
    ravo.FS.writeFile(file.path, new Uint8Array(file.bytes));
  }

  const encoded = message.args.map((arg) => new TextEncoder().encode(arg));
  const total = encoded.reduce((sum, bytes) => sum + bytes.length + 1, 0);
  const packed = ravo._malloc(total);
  let at = packed;
  for (const bytes of encoded) {
    ravo.HEAPU8.set(bytes, at);
    ravo.HEAPU8[at + bytes.length] = 0;
    at += bytes.length + 1;
  }
  const code = await ravo.ccall('ravoRun', 'number', ['number', 'number', 'number'],
                                [packed, encoded.length, message.adapter], {async: true});
  post({type: 'done', code});
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'key') {
    keys.push(message.code);
  } else if (message.type === 'prepare' && !ready) {
    ready = prepare(message.module);
    ready.catch((error) => post({type: 'failed', reason: String(error)}));
  } else if (message.type === 'run' && ready && !started) {
    started = true;
    run(message).catch((error) => post({type: 'failed', reason: String(error)}));
  }
};
