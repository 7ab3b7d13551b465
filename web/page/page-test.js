// Appended to a copy of croputil.html by test-page.py (never shipped): drives the page as a person
// would and writes what it saw into #test-results for the harness to read.
(async () => {
  const out = {requests: [], drag: null, logs: [], entries: [], errors: [], stage: "start"};
  const pre = document.createElement("pre");
  pre.id = "test-results";
  const show = (stage) => { out.stage = stage; pre.textContent = JSON.stringify(out); };
  document.body.appendChild(pre);
  try {
    await window.croputilReady;
    const page = window.croputilPage;
    const base = page.readForm();
    for (const request of PAGE_TEST.requests) {
      page.writeForm(Object.assign({}, base, request));
      const run = await page.update();
      out.requests.push({args: page.requestArgs(page.readForm()), status: run.status, out: run.out, err: run.err,
                         fragment: location.hash});
    }
    show("requests");
    // Headless Chromium under a virtual time budget runs no animation frames: a frame is a 16 ms
    // timer here.
    window.requestAnimationFrame = (callback) => setTimeout(() => callback(performance.now()), 16);
    // Drag the input box's right edge 40 px to the right, and its body 30 px down.
    page.writeForm(Object.assign({}, base, PAGE_TEST.drag));
    await page.update();
    const before = page.readForm().crop;
    const picture = document.getElementById("picture");
    const box = page.inputBox().getBoundingClientRect();
    const at = (x, y, type) => picture.dispatchEvent(new PointerEvent(type, {
        clientX: x, clientY: y, pointerId: 1, bubbles: true, isPrimary: true, pointerType: "mouse"}));
    const frame = () => new Promise((resolve) => setTimeout(resolve, 50));
    const times = [];
    at(box.right, box.top + box.height / 2, "pointerdown");
    for (let dx = 4; dx <= 40; dx += 4) {
      at(box.right + dx, box.top + box.height / 2, "pointermove");
      await frame();
      times.push(Number(document.body.dataset.lastUpdateMs));
    }
    at(box.right + 40, box.top + box.height / 2, "pointerup");
    await frame();
    const afterEdge = page.readForm().crop;
    const moved = page.inputBox().getBoundingClientRect();
    at(moved.left + moved.width / 2, moved.top + moved.height / 2, "pointerdown");
    at(moved.left + moved.width / 2, moved.top + moved.height / 2 + 30, "pointermove");
    await frame();
    at(moved.left + moved.width / 2, moved.top + moved.height / 2 + 30, "pointerup");
    await frame();
    const afterBody = page.readForm().crop;
    const finalRun = await page.update();
    out.drag = {before, afterEdge, afterBody, args: page.requestArgs(page.readForm()),
                out: finalRun.out, status: finalRun.status, updateMs: times};
    show("drag");
    // Drop each capture on the drop zone, through a DataTransfer.
    for (const capture of PAGE_TEST.captures) {
      const bytes = Uint8Array.from(atob(capture.base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], capture.name));
      const done = new Promise((resolve) => {
        const status = document.getElementById("log-status");
        new MutationObserver((_, observer) => {
          if (/exit status|: /.test(status.textContent) && !status.textContent.startsWith("reading")) {
            observer.disconnect(); resolve();
          }
        }).observe(status, {childList: true, characterData: true, subtree: true});
      });
      document.getElementById("log-drop").dispatchEvent(
          new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));
      await Promise.race([done, new Promise((resolve) => setTimeout(resolve, 20000))]);
      out.logs.push({name: capture.name, status: document.getElementById("log-status").textContent,
                     json: document.getElementById("log-json").textContent,
                     progress: document.getElementById("log-progress").value,
                     reportHasTable: document.getElementById("log-report").srcdoc.includes("<table")});
    }
    out.entries = performance.getEntries().map((e) => ({type: e.entryType, name: e.name}))
                      .filter((e) => e.type === "resource" || e.type === "navigation");
  } catch (error) {
    out.errors.push(String(error && error.stack || error));
  }
  show("done");
})();
