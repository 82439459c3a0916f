// web/page.js — the page around the viewer: the choices that make its command
// line, the picture (opened or dropped), the worker that runs the viewer, and
// the emulated screen on the canvas, the tone, the key wait and the PNG.

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d', {alpha: false});
const output = $('output');
const status = $('status');
const download = $('download');

// Loaded once: the compiled viewer and the two default palette files.
let wasmModule = null;
let defaultPalettes = [];

// What the user chose.
let picture = null;  // {name, bytes}
let paletteFile = null;

// The run in progress, and a worker that waits ready for the next one.
let worker = null;
let run = null;
let spare = null;

function setState(state, message) {
  document.body.dataset.state = state;
  if (message !== undefined) status.textContent = message;
}

// --- The command line --------------------------------------------------------

// The argument that names a file of the current folder: one that would read as
// an option gets "./" in front.
function fileArgument(name) {
  return name.startsWith('-') || name.startsWith('/') ? './' + name : name;
}

function tenths(input) {
  const value = Math.round(parseFloat(input.value) * 10);
  return Number.isFinite(value) ? value : null;
}

// The viewer's options from the form, in the order the viewer reads them.
function viewerOptions() {
  const options = [];
  const mode = document.querySelector('input[name="mode"]:checked').value;
  if (mode === 'ega') options.push('-e');
  if (mode === 'svga') options.push('-m' + ($('svga-mode').value.trim() || '106'));
  if (document.querySelector('input[name="dither"]:checked').value === 'uniform') {
    options.push('-u' + $('level').value);
  }
  const screenGamma = tenths($('screen-gamma'));
  if (screenGamma !== null && screenGamma !== 17) options.push('-a' + screenGamma);
  if ($('input-gamma-on').checked) {
    const inputGamma = tenths($('input-gamma'));
    if (inputGamma !== null) options.push('-v' + inputGamma);
  }
  // After -u, which names the uniform palette file itself.
  if (paletteFile) options.push('/' + paletteFile.name);
  return options;
}

// The argument as a shell reads it back: bare when safe, else in single quotes;
// control characters as \xNN in bash's $'...' quotes, never raw.
function shellQuote(argument) {
  if (/^[A-Za-z0-9_.,:+=@%/-]+$/.test(argument)) return argument;
  if (/[\x00-\x1F\x7F]/.test(argument)) {
    return "$'" + argument.replace(/[\\']/g, (c) => '\\' + c).replace(/[\x00-\x1F\x7F]/g,
        (c) => '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0')) + "'";
  }
  return "'" + argument.replace(/'/g, "'\\''") + "'";
}

function viewerArguments() {
  return [...viewerOptions(), fileArgument(picture ? picture.name : 'picture.gif')];
}

function showCommand() {
  $('command').textContent = ['ravo', ...viewerArguments()].map(shellQuote).join(' ');
}

// --- The screen --------------------------------------------------------------

const screen = {
  width: 640,
  height: 480,
  indices: new Uint8Array(640 * 480),
  colours: new Uint8Array(48),
  image: null,
  dirtyFirst: -1,
  dirtyLast: -1,
  frameRequested: false,
};

// The largest whole multiple of the mode's width that fits the page, the screen
// shown at 4:3 (EGA's 350 lines are stretched as a monitor did).
function fitScreen() {
  const room = document.documentElement.clientWidth - 32;
  const roomHeight = window.innerHeight - 80;
  let scale = Math.floor(Math.min(room / screen.width, roomHeight / (screen.width * 0.75)));
  if (scale < 1) scale = 1;
  canvas.style.width = scale * screen.width + 'px';
}

function setMode(width, height) {
  screen.width = width;
  screen.height = height;
  screen.indices = new Uint8Array(width * height);
  canvas.width = width;
  canvas.height = height;
  screen.image = context.createImageData(width, height);
  paintRows(0, height - 1);
  fitScreen();
}

// Turns rows [first, last] of indices into canvas pixels with the colours now
// shown, and paints them at the next frame.
function paintRows(first, last) {
  const {width, indices, colours} = screen;
  const pixels = screen.image.data;
  for (let i = first * width, end = (last + 1) * width; i < end; i++) {
    const c = indices[i] * 3;
    pixels[4 * i] = colours[c];
    pixels[4 * i + 1] = colours[c + 1];
    pixels[4 * i + 2] = colours[c + 2];
    pixels[4 * i + 3] = 255;
  }
  screen.dirtyFirst = screen.dirtyFirst < 0 ? first : Math.min(screen.dirtyFirst, first);
  screen.dirtyLast = Math.max(screen.dirtyLast, last);
  if (!screen.frameRequested) {
    screen.frameRequested = true;
    requestAnimationFrame(present);
  }
}

function present() {
  screen.frameRequested = false;
  if (screen.dirtyFirst < 0) return;
  const first = screen.dirtyFirst;
  context.putImageData(screen.image, 0, 0, 0, first, screen.width, screen.dirtyLast - first + 1);
  screen.dirtyFirst = screen.dirtyLast = -1;
}

// --- Sound -------------------------------------------------------------------

let audio = null;
let oscillator = null;

// Browsers start sound only after the user did something on the page, so the
// audio context is made (or woken) at every open, drop, key and click.
function wakeAudio() {
  try {
    if (!audio) audio = new AudioContext();
    if (audio.state === 'suspended') audio.resume();
  } catch (error) {
    audio = null;
  }
}

// The PC speaker: a square wave of the given frequency, 0 for silence.
function tone(hertz) {
  if (oscillator) {
    oscillator.stop();
    oscillator = null;
  }
  if (hertz <= 0 || !audio) return;
  oscillator = audio.createOscillator();
  oscillator.type = 'square';
  oscillator.frequency.value = hertz;
  const gain = audio.createGain();
  gain.gain.value = 0.1;
  oscillator.connect(gain).connect(audio.destination);
  oscillator.start();
}

// --- The viewer's text -------------------------------------------------------

// Control bytes other than the line feed are shown as \xNN, never passed on raw.
function visibleText(text) {
  return text.replace(/[\x00-\x09\x0B-\x1F\x7F]/g,
                      (c) => '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0'));
}

// --- Running the viewer ------------------------------------------------------

function stopRun() {
  if (worker) worker.terminate();
  worker = null;
  tone(0);
}

// A new worker with the viewer instantiated, for the next picture.
function prepareWorker() {
  const ready = new Worker('worker.js');
  ready.postMessage({type: 'prepare', module: wasmModule});
  return ready;
}

function prepareSpare() {
  if (!spare && wasmModule) spare = prepareWorker();
}

function startRun() {
  if (!picture || !wasmModule) return;
  stopRun();
  const args = viewerArguments();
  run = {started: performance.now(), graphicsAt: 0, lastRows: 0, tones: [], text: '', pngName: '', png: null};
  output.textContent = '';
  delete document.body.dataset.tones;
  // The screen goes dark until the viewer sets its mode, as a PC's would.
  screen.indices.fill(0);
  screen.colours = new Uint8Array(48);
  paintRows(0, screen.height - 1);
  download.hidden = true;
  if (download.href) URL.revokeObjectURL(download.href);
  download.removeAttribute('href');
  setState('running', 'Drawing…');

  const files = [...defaultPalettes, {path: picture.name, bytes: picture.bytes}];
  if (paletteFile) files.push({path: paletteFile.name, bytes: paletteFile.bytes});
  worker = spare || prepareWorker();
  spare = null;
  const thisWorker = worker;
  worker.onmessage = (event) => {
    if (worker === thisWorker) handle(event.data);
  };
  worker.onerror = (event) => {
    if (worker !== thisWorker) return;
    event.preventDefault();
    failed(event.message || 'the worker could not start');
  };
  // Adapter 0: VGA colour, the program's default.
  worker.postMessage({type: 'run', args: ['/ravo/ravo', ...args], adapter: 0,
                      files: files.map((f) => ({path: f.path, bytes: f.bytes.slice(0)}))});
  const base = picture.name.replace(/\.[^.]*$/, '');
  run.pngName = (base || 'screen') + '.png';
}

function failed(reason) {
  stopRun();
  prepareSpare();
  present();
  setState('failed', 'The viewer stopped: ' + reason + '. Open the picture again to retry.');
}

function handle(message) {
  switch (message.type) {
    case 'mode':
      if (message.graphics) {
        setMode(message.width, message.height);
        run.graphicsAt = performance.now();
      }
      break;
    case 'palette':
      screen.colours = message.rgb;
      paintRows(0, screen.height - 1);
      break;
    case 'rows':
      screen.indices.set(message.indices, message.first * screen.width);
      paintRows(message.first, message.first + message.count - 1);
      run.lastRows = performance.now();
      break;
    case 'text':
      run.text += message.text;
      output.textContent = visibleText(run.text);
      break;
    case 'tone':
      if (message.hertz > 0 && !document.body.dataset.drawnMs) {
        // From the open or the drop, and from the switch to graphics.
        document.body.dataset.drawnMs = String(Math.round(run.lastRows - run.started));
        document.body.dataset.drawingMs = String(Math.round(run.lastRows - run.graphicsAt));
      }
      if (message.hertz > 0) run.tones.push(message.hertz);
      document.body.dataset.tones = run.tones.join(' ');
      tone(message.hertz);
      break;
    case 'snapshot': {
      present();
      const blob = new Blob([message.png], {type: 'image/png'});
      download.href = URL.createObjectURL(blob);
      download.download = run.pngName;
      download.textContent = 'Download the screen as PNG (' + run.pngName + ')';
      download.hidden = false;
      const drawn = document.body.dataset.drawnMs;
      setState('waiting', (drawn ? 'Drawn in ' + drawn + ' ms. ' : '') +
                          'Press any key or click the picture to end the wait.');
      prepareSpare();
      break;
    }
    case 'done':
      present();
      stopRun();
      document.body.dataset.exitCode = String(message.code);
      setState('done', 'The viewer ended with exit code ' + message.code + '.');
      prepareSpare();
      break;
    case 'failed':
      failed(message.reason);
      break;
    case 'log':
      console.log(message.text);
      break;
  }
}

function sendKey(code) {
  const state = document.body.dataset.state;
  if (worker && (state === 'running' || state === 'waiting')) {
    worker.postMessage({type: 'key', code});
    return true;
  }
  return false;
}

// --- The user's choices ------------------------------------------------------

async function readFile(file) {
  return {name: file.name, path: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
}

async function openPicture(file) {
  wakeAudio();
  delete document.body.dataset.drawnMs;
  delete document.body.dataset.drawingMs;
  delete document.body.dataset.exitCode;
  try {
    picture = await readFile(file);
  } catch (error) {
    stopRun();
    setState('failed', 'The file could not be read (' + error.message + '); choose another.');
    return;
  }
  // Keys go to the viewer from here on, not to the file chooser.
  if (document.activeElement && document.activeElement.type === 'file') {
    document.activeElement.blur();
  }
  showCommand();
  startRun();
}

$('picture').addEventListener('change', (event) => {
  if (event.target.files.length > 0) openPicture(event.target.files[0]);
});
$('palette').addEventListener('change', async (event) => {
  try {
    paletteFile = event.target.files.length > 0 ? await readFile(event.target.files[0]) : null;
  } catch (error) {
    paletteFile = null;
    event.target.value = '';
    setState('failed', 'The palette file could not be read (' + error.message + ').');
    showCommand();
    return;
  }
  showCommand();
  startRun();
});
$('palette-clear').addEventListener('click', () => {
  $('palette').value = '';
  paletteFile = null;
  showCommand();
  startRun();
});
$('settings').addEventListener('change', (event) => {
  if (event.target.type === 'file') return;
  wakeAudio();
  showCommand();
  startRun();
});
$('settings').addEventListener('submit', (event) => event.preventDefault());

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const file = event.dataTransfer.files[0];
  if (file) openPicture(file);
});

// Keys that the PC's keyboard buffer never held on their own.
const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock',
                               'ScrollLock', 'Fn', 'OS']);

// Any key ends the key wait, as on the PC; what is typed into the form's fields
// stays there, and the browser's own shortcuts (Ctrl or Cmd with a key) still work.
document.addEventListener('keydown', (event) => {
  wakeAudio();
  if (MODIFIER_KEYS.has(event.key)) return;
  const target = event.target;
  if (target.closest && target.closest('input[type="number"], select, textarea')) return;
  const code = event.key.length === 1 ? event.key.charCodeAt(0) & 0xFF : 0;
  if (sendKey(code) && !event.ctrlKey && !event.metaKey) event.preventDefault();
});
canvas.addEventListener('click', () => {
  wakeAudio();
  sendKey(0x1C0D);  // Enter
});
window.addEventListener('resize', fitScreen);

async function load() {
  try {
    const [wasm, ...palettes] = await Promise.all(
        ['ravo-core.wasm', 'RAVO.MRV', 'URAVO.MRV'].map(async (name) => {
          const response = await fetch(name);
          if (!response.ok) throw new Error(name + ': ' + response.status);
          return new Uint8Array(await response.arrayBuffer());
        }));
    wasmModule = await WebAssembly.compile(wasm);
    defaultPalettes = [{path: '/ravo/RAVO.MRV', bytes: palettes[0]},
                       {path: '/ravo/URAVO.MRV', bytes: palettes[1]}];
  } catch (error) {
    setState('failed', 'The viewer could not be loaded (' + error.message +
                       '). Serve this folder over HTTP, e.g. with scripts/web.');
    return;
  }
  showCommand();
  setMode(640, 480);
  prepareSpare();
  setState('idle', 'Open or drop a GIF file.');
}

load();
