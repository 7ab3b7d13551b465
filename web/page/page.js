// croputil.html: croputil's WebAssembly build in a page. Every result comes from running croputil
// itself (runCroputil) on the argument list the form makes, so the page shows what the command
// line it prints shows. Logs are read in a worker running the same module.
"use strict";
const moduleSource = document.getElementById("croputil-module").textContent;
const moduleUrl = URL.createObjectURL(new Blob([moduleSource], {type: "text/javascript"}));
const $ = (id) => document.getElementById(id);
const OPERATIONS = {
  "refine": ["max", "min", "bin", "short"], "out-of-bound": ["max"], "fit-max": ["max"],
  "aspect": ["ref", "tolerance"], "p1-min": ["max", "min", "bin"], "transform": ["mode-only"],
  "transform-other": ["fromto"],
};
const FIELDS = ["op", "crop", "float", "frame", "max", "sensor", "mode", "min", "ref", "bin",
                "tolerance", "from", "to", "short", "geometry"];
let croputil = null;      // the module instance
let moduleGeometry = "";  // the geometry text the instance was started with

async function startModule(geometry) {
  if (croputil && moduleGeometry === geometry) return croputil;
  if (typeof createCroputil === "undefined") {
    await new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = moduleUrl; script.onload = resolve; script.onerror = reject;
      document.head.appendChild(script);
    });
  }
  croputil = await createCroputil({
    print: () => {}, printErr: () => {},
    preRun: [(m) => {
      if (geometry.trim() !== "") {
        m.FS.writeFile("/geometry.json", geometry);
        m.ENV.ZYRCAM_SENSOR_GEOMETRY = "/geometry.json";
      }
    }],
  });
  moduleGeometry = geometry;
  return croputil;
}

function runIn(m, args) {
  return JSON.parse(m.ccall("zyrcam_run", "string", ["string"], [JSON.stringify(args)]));
}

function readForm() {
  const state = {};
  for (const name of FIELDS) {
    const el = $(name);
    state[name] = el.type === "checkbox" ? (el.checked ? "1" : "") : el.value;
  }
  return state;
}

function writeForm(state) {
  for (const name of FIELDS) {
    if (!(name in state)) continue;
    const el = $(name);
    if (el.type === "checkbox") el.checked = state[name] === "1"; else el.value = state[name];
  }
}

// The arguments after "croputil", as the command line takes them.
function requestArgs(state) {
  const op = state.op;
  const uses = OPERATIONS[op];
  const args = [op, "--crop", state.crop];
  if (state.float) args.push("--float");
  if (uses.includes("max") || uses.includes("mode-only")) {
    if (state.frame === "sensor" || uses.includes("mode-only")) {
      args.push("--sensor", state.sensor, "--mode", state.mode);
    } else {
      args.push("--max", state.max);
    }
  }
  if (uses.includes("min") && !(op === "refine" && state.short)) args.push("--min", state.min);
  if (uses.includes("bin") && !(op === "refine" && state.short) && state.bin) args.push("--bin", state.bin);
  if (op === "refine" && state.short) args.push("--short");
  if (uses.includes("ref")) args.push("--ref", state.ref);
  if (uses.includes("tolerance") && state.tolerance) args.push("--tolerance", state.tolerance);
  if (uses.includes("fromto")) args.push("--sensor", state.sensor, "--from", state.from, "--to", state.to);
  return args;
}

function shellWord(word) {
  return /^[A-Za-z0-9_.,:\/=+-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
}

// Runs the request: trace, picture, result; returns what croputil printed.
async function runRequest(state) {
  const m = await startModule(state.geometry || "");
  const args = requestArgs(state);
  const started = performance.now();
  const traced = runIn(m, args.concat(["--trace", "--svg", "/picture.svg"]));
  let svg = "";
  try { svg = m.FS.readFile("/picture.svg", {encoding: "utf8"}); m.FS.unlink("/picture.svg"); } catch (e) { svg = ""; }
  const elapsed = performance.now() - started;
  $("command").textContent = "croputil " + args.concat(["--trace"]).map(shellWord).join(" ") +
      (state.geometry.trim() ? "   (with ZYRCAM_SENSOR_GEOMETRY set to the pasted file)" : "");
  $("trace").textContent = traced.out + (traced.err ? "\n" + traced.err : "");
  $("status").textContent = "exit status " + traced.status;
  $("picture").innerHTML = svg;
  $("timing").textContent = "updated in " + elapsed.toFixed(1) + " ms";
  const lines = traced.out.trimEnd().split("\n");
  $("result").textContent = traced.status === 0 ? lines[lines.length - 1] : "";
  document.body.dataset.lastUpdateMs = elapsed.toFixed(2);
  return traced;
}

function saveFragment(state) {
  const params = new URLSearchParams();
  for (const [k, v] of Object.entries(state)) if (v !== "") params.set(k, v);
  history.replaceState(null, "", "#" + params.toString());
}

function loadFragment() {
  const params = new URLSearchParams(location.hash.slice(1));
  const state = {};
  for (const [k, v] of params) state[k] = v;
  writeForm(state);
}

async function update() {
  const state = readForm();
  for (const row of document.querySelectorAll("[data-uses]")) {
    const uses = OPERATIONS[state.op];
    row.hidden = !row.dataset.uses.split(" ").some((u) => uses.includes(u));
  }
  saveFragment(state);
  return runRequest(state);
}

// ---- Dragging the crop on the picture ----
// The picture's first panel is the overview: its frame box is the frame at the panel's scale, its
// dashed "before" box the crop as it came in.
function inputBox() { return document.querySelector("#picture rect.before"); }
function pictureGeometry() {
  const frame = document.querySelector("#picture rect.frame");
  const input = inputBox();
  if (!frame || !input) return null;
  const svg = document.querySelector("#picture svg");
  const toSvg = svg.getScreenCTM().inverse();
  return {frame: frame.getBBox(), input: input.getBBox(), toSvg};
}

function cropFields(text) {
  const numbers = text.match(/-?[0-9]+(\.[0-9]+)?/g);
  return numbers && numbers.length >= 4 ? numbers.slice(0, 4).map(Number) : null;
}

function frameWidth(state) {
  const trace = $("trace").textContent.match(/frame ([0-9]+)x([0-9]+)/);
  if (trace) return Number(trace[1]);
  const max = state.max.match(/([0-9]+)x/);
  return max ? Number(max[1]) : 0;
}

let drag = null;
function onPointerDown(event) {
  const geometry = pictureGeometry();
  const state = readForm();
  const fields = cropFields(state.crop);
  const width = frameWidth(state);
  if (!geometry || !fields || width <= 0) return;
  const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(geometry.toSvg);
  const box = geometry.input;
  const near = 8;
  const edge = {
    left: Math.abs(point.x - box.x) < near, right: Math.abs(point.x - box.x - box.width) < near,
    top: Math.abs(point.y - box.y) < near, bottom: Math.abs(point.y - box.y - box.height) < near,
  };
  const inside = point.x > box.x && point.x < box.x + box.width && point.y > box.y && point.y < box.y + box.height;
  if (!edge.left && !edge.right && !edge.top && !edge.bottom && !inside) return;
  drag = {start: point, fields, scale: geometry.frame.width / width, edge,
          body: !edge.left && !edge.right && !edge.top && !edge.bottom, toSvg: geometry.toSvg,
          float: state.float === "1"};
  event.currentTarget.setPointerCapture(event.pointerId);
  event.preventDefault();
}

let pending = false;
function onPointerMove(event) {
  if (!drag) return;
  const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(drag.toSvg);
  const round = (v) => drag.float ? Math.round(v * 4) / 4 : Math.round(v);
  const dx = round((point.x - drag.start.x) / drag.scale);
  const dy = round((point.y - drag.start.y) / drag.scale);
  let [x, y, w, h] = drag.fields;
  if (drag.body) { x += dx; y += dy; }
  if (drag.edge.left) { x += dx; w -= dx; }
  if (drag.edge.right) { w += dx; }
  if (drag.edge.top) { y += dy; h -= dy; }
  if (drag.edge.bottom) { h += dy; }
  $("crop").value = [x, y, w, h].join(",");
  if (!pending) {
    pending = true;
    requestAnimationFrame(() => { pending = false; update(); });
  }
}

function onPointerUp() { drag = null; }

// ---- Logs: unpacked here, read in a worker ----
async function inflate(bytes, format) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(format));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The bugreport entry of a zip (bugreport-*.txt, else the largest .txt), through its central
// directory.
async function unzipBugreport(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 65557); --i) {
    if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
  }
  if (end < 0) throw new Error("not a readable zip archive (no end of central directory)");
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries = [];
  const decoder = new TextDecoder();
  for (let i = 0; i < count; ++i) {
    if (view.getUint32(at, true) !== 0x02014b50) throw new Error("corrupt zip central directory");
    const method = view.getUint16(at + 10, true);
    const compressed = view.getUint32(at + 20, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extra = view.getUint16(at + 30, true);
    const comment = view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const name = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    entries.push({method, compressed, size, name, local});
    at += 46 + nameLength + extra + comment;
  }
  const texts = entries.filter((e) => e.name.endsWith(".txt"));
  const chosen = texts.find((e) => /(^|\/)bugreport-[^/]*\.txt$/.test(e.name)) ||
                 texts.sort((a, b) => b.size - a.size)[0];
  if (!chosen) throw new Error("expected a bugreport zip with a bugreport-*.txt entry");
  const localName = view.getUint16(chosen.local + 26, true);
  const localExtra = view.getUint16(chosen.local + 28, true);
  const start = chosen.local + 30 + localName + localExtra;
  const data = bytes.subarray(start, start + chosen.compressed);
  if (chosen.method === 0) return {entry: chosen.name, text: data};
  if (chosen.method === 8) return {entry: chosen.name, text: await inflate(data, "deflate-raw")};
  throw new Error(chosen.name + ": compression method " + chosen.method + " is not read here");
}

async function unpack(name, bytes) {
  if (bytes[0] === 0x1f && bytes[1] === 0x8b) return {name: name.replace(/\.gz$/, ""), text: await inflate(bytes, "gzip")};
  if (bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4) {
    const entry = await unzipBugreport(bytes);
    return {name: name + ":" + entry.entry.replace(/.*\//, ""), text: entry.text};
  }
  return {name, text: bytes};
}

// The worker's script is the module's text followed by this (a worker of a page opened from
// file:// may not import another blob).
const workerSource = `
onmessage = async (event) => {
  const {name, text} = event.data;
  const m = await createCroputil({print: () => {}, printErr: () => {}});
  const path = "/logs/" + name.replace(/[^A-Za-z0-9._-]/g, "_");
  m.FS.mkdir("/logs");
  m.FS.writeFile(path, text);
  // Progress: the reader's reads of the input, as they come.
  const node = m.FS.lookupPath(path).node;
  const ops = Object.assign({}, node.stream_ops);
  const total = text.length;
  let shown = 0;
  ops.read = function (stream, buffer, offset, length, position) {
    const n = node.stream_ops_read(stream, buffer, offset, length, position);
    if (position + n - shown > total / 100 || position + n === total) {
      shown = position + n;
      postMessage({progress: shown / Math.max(total, 1)});
    }
    return n;
  };
  node.stream_ops_read = node.stream_ops.read;
  node.stream_ops = ops;
  const run = (args) => JSON.parse(m.ccall("zyrcam_run", "string", ["string"], [JSON.stringify(args)]));
  const page = run(["log", "--html", "/report.html", path]);
  const html = page.status === 0 || page.status === 1 ? m.FS.readFile("/report.html", {encoding: "utf8"}) : "";
  const json = run(["log", "--json", path]);
  postMessage({done: true, html, json: json.out, status: page.status, err: page.err, path});
};`;
const workerUrl = URL.createObjectURL(new Blob([moduleSource, ";\n", workerSource], {type: "text/javascript"}));

function readLog(file) {
  return new Promise(async (resolve) => {
    $("log-progress").value = 0;
    $("log-status").textContent = "reading " + file.name;
    const bytes = new Uint8Array(await file.arrayBuffer());
    let unpacked;
    try {
      unpacked = await unpack(file.name, bytes);
    } catch (error) {
      $("log-status").textContent = file.name + ": " + error.message;
      resolve(null);
      return;
    }
    const worker = new Worker(workerUrl);
    worker.onerror = (event) => {
      $("log-status").textContent = unpacked.name + ": the reader failed: " + (event.message || "worker error");
      worker.terminate();
      resolve(null);
    };
    worker.onmessage = (event) => {
      if (event.data.progress !== undefined) { $("log-progress").value = event.data.progress; return; }
      worker.terminate();
      $("log-progress").value = 1;
      $("log-status").textContent = unpacked.name + ": exit status " + event.data.status + (event.data.err ? " " + event.data.err : "");
      $("log-report").srcdoc = event.data.html;
      $("log-json").textContent = event.data.json;
      resolve(event.data);
    };
    worker.postMessage({name: unpacked.name, text: unpacked.text}, [unpacked.text.buffer]);
  });
}

function onDrop(event) {
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  if (file) readLog(file);
}

window.croputilPage = {inputBox, update, runRequest, readLog, requestArgs, readForm, writeForm};
window.addEventListener("DOMContentLoaded", () => {
  loadFragment();
  for (const name of FIELDS) $(name).addEventListener("input", update);
  const picture = $("picture");
  picture.addEventListener("pointerdown", onPointerDown);
  picture.addEventListener("pointermove", onPointerMove);
  picture.addEventListener("pointerup", onPointerUp);
  const drop = $("log-drop");
  drop.addEventListener("dragover", (e) => e.preventDefault());
  drop.addEventListener("drop", onDrop);
  $("log-file").addEventListener("change", (e) => e.target.files[0] && readLog(e.target.files[0]));
  window.croputilReady = update();
});
