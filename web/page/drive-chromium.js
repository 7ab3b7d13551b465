// Opens a page in headless Chromium through its DevTools pipe (--remote-debugging-pipe: no port,
// no socket), collects every console message and exception, waits until the page's
// #test-results says it is done, and prints {console, results} as JSON.
//
//   node drive-chromium.js CHROMIUM URL PROFILE_DIR [SECONDS]
"use strict";
const {spawn} = require("child_process");
const [chromium, url, profile, seconds = "120"] = process.argv.slice(2);
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              `--user-data-dir=${profile}`, "--remote-debugging-pipe", "about:blank"];
if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
const child = spawn(chromium, args, {stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"]});
const toBrowser = child.stdio[3];
const fromBrowser = child.stdio[4];
let nextId = 1;
const waiting = new Map();
const consoleMessages = [];
let sessionId = null;
function send(method, params = {}, session = sessionId) {
  const id = nextId++;
  const message = {id, method, params};
  if (session) message.sessionId = session;
  toBrowser.write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => waiting.set(id, {resolve, reject}));
}
let buffer = "";
fromBrowser.on("data", (chunk) => {
  buffer += chunk.toString("utf8");
  let end;
  while ((end = buffer.indexOf("\0")) >= 0) {
    const message = JSON.parse(buffer.slice(0, end));
    buffer = buffer.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      const {resolve, reject} = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error))); else resolve(message.result);
    } else if (message.method === "Runtime.consoleAPICalled") {
      consoleMessages.push(message.params.type + ": " + message.params.args.map((a) => a.value ?? a.description).join(" "));
    } else if (message.method === "Runtime.exceptionThrown") {
      consoleMessages.push("exception: " + JSON.stringify(message.params.exceptionDetails));
    } else if (message.method === "Log.entryAdded") {
      consoleMessages.push("log " + message.params.entry.level + ": " + message.params.entry.text);
    }
  }
});
function finish(output, status) {
  process.stdout.write(JSON.stringify(output) + "\n");
  child.on("exit", () => process.exit(status));
  child.kill();
  setTimeout(() => process.exit(status), 5000);
}
setTimeout(() => finish({console: consoleMessages, results: null, error: "timed out"}, 1),
           Number(seconds) * 1000);
(async () => {
  const {targetInfos} = await send("Target.getTargets", {}, null);
  const page = targetInfos.find((t) => t.type === "page");
  ({sessionId} = await send("Target.attachToTarget", {targetId: page.targetId, flatten: true}, null));
  // Workers' messages too: auto-attach to them.
  await send("Target.setAutoAttach", {autoAttach: true, waitForDebuggerOnStart: false, flatten: true});
  await send("Runtime.enable");
  await send("Log.enable");
  await send("Page.enable");
  await send("Page.navigate", {url});
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    const {result} = await send("Runtime.evaluate", {
      expression: "(() => { const e = document.getElementById('test-results'); return e ? e.textContent : ''; })()",
      returnByValue: true});
    if (result.value) {
      const results = JSON.parse(result.value);
      if (results.stage === "done") finish({console: consoleMessages, results}, 0);
    }
  }
})().catch((error) => finish({console: consoleMessages, results: null, error: String(error)}, 1));
