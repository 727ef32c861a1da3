// The game page's own script, loaded before game.js: hands the page's address to the game as its
// command line (?seed=3&scene=Match is --seed 3 --scene Match), and keeps the phone behaviours
// that belong to the page: no scroll, zoom or long-press menu over the game, fullscreen and a
// landscape lock on the first tap, sound resumed on the first touchend or click, Back as Escape,
// the save copied to IndexedDB when the page is hidden, persistent storage asked for, and the
// service worker for offline play. One page of the game at a time per site: the save lives in the
// page's memory and is copied to IndexedDB whole, so two pages would overwrite each other's
// progress; a second page waits until the first one is gone.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const message = document.getElementById("message");

  const args = [];
  for (const [key, value] of new URLSearchParams(location.search)) {
    args.push("--" + key);
    if (value !== "") args.push(value);
  }

  function show(text) {
    loading.classList.remove("shown");
    message.textContent = text;
    message.classList.add("shown");
  }

  const sdPage = {
    runtimeReady: false,  // the game's functions can be called
    firstFrameAt: null,  // performance.now() of the first frame drawn
    persisted: null,     // navigator.storage.persist()'s answer
    showError: show,
    showReload() { show("The screen was lost. Reload the page to go on (your progress is saved)."); },
    stopped() { show("Sword Duel has closed. Reload the page to play again."); },
    firstFrame() {
      if (sdPage.firstFrameAt === null) {
        sdPage.firstFrameAt = performance.now();
        loading.classList.remove("shown");
      }
    },
    audioState() {
      const al = typeof AL !== "undefined" ? AL : null;
      return al && al.currentCtx && al.currentCtx.audioCtx ? al.currentCtx.audioCtx.state : "none";
    },
    state() { return JSON.parse(Module.UTF8ToString(Module._sd_web_state())); },
    keepAsideDamagedRecords,
  };

  // The save folder lives in IndexedDB as emscripten's IDBFS keeps it: database FOLDER, object
  // store FILE_DATA, one record per path under FOLDER holding its mode, its timestamp (a Date)
  // and, for a file, its contents. IDBFS never sees a record without a timestamp (and its next
  // copy overwrites one at a path it writes), and one record without a mode or outside the
  // folder fails its whole load. Before the game loads the folder, every record that is not a
  // whole file of it is kept aside, as a damaged save is on desktop: the record itself, untouched,
  // inside a wrapper IDBFS never lists, at "kept-aside:PATH.corrupt-YYYYMMDD-HHMMSS[-N]", with one
  // line in the console; when one of the save's files is among them (SAVE, SAVE-wal, SAVE-shm,
  // SAVE-journal), the save's other files go with it. All of it is one IndexedDB transaction.
  // Resolves to "" when the game may load the folder, or to why it cannot (the records could not
  // be kept aside, and are left as they were): the game then plays in memory.
  const kKeptAside = "kept-aside:";
  const kFileData = "FILE_DATA";
  const S_IFMT = 0o170000, S_IFDIR = 0o040000, S_IFREG = 0o100000;
  const isWhole = (v) => v !== null && typeof v === "object" && v.timestamp instanceof Date &&
    Number.isFinite(v.timestamp.getTime()) && Number.isInteger(v.mode);
  function recordProblem(folder, key, value) {
    if (typeof key !== "string" || !key.startsWith(folder + "/")) return "it lies outside the save's folder " + folder;
    if (key.slice(folder.length + 1).split("/").some((p) => p === "" || p === "." || p === ".."))
      return "its path leaves the save's folder";
    if (value === null || typeof value !== "object") return "it is no file's record";
    if (!(value.timestamp instanceof Date) || !Number.isFinite(value.timestamp.getTime())) return "it has no timestamp";
    if (!Number.isInteger(value.mode)) return "it has no mode";
    const type = value.mode & S_IFMT;
    if (type === S_IFDIR) return "";
    if (type !== S_IFREG) return "its mode is neither a file's nor a folder's";
    // IDBFS stores a file's bytes as the typed array MEMFS held them in (Uint8Array or Int8Array).
    if (!ArrayBuffer.isView(value.contents) || value.contents instanceof DataView) return "it has no contents";
    return "";
  }
  function stampNow() {
    const d = new Date(), two = (n) => String(n).padStart(2, "0");
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }
  function keepAsideDamagedRecords(folder, saveName) {
    return new Promise((resolve) => {
      if (typeof indexedDB === "undefined") return resolve("");  // IDBFS says so itself
      let request;
      try {
        request = indexedDB.open(folder);
      } catch (e) {
        return resolve("");
      }
      // No saved game yet: nothing to check, and no database made here (IDBFS makes its own).
      request.onupgradeneeded = () => request.transaction.abort();
      request.onerror = (e) => { e.preventDefault(); resolve(""); };
      request.onsuccess = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(kFileData)) {
          db.close();
          return resolve("");
        }
        const tx = db.transaction([kFileData], "readwrite");
        const store = tx.objectStore(kFileData);
        const keys = store.getAllKeys(), values = store.getAll();
        let kept = [], names = [], failure = "";
        values.onsuccess = () => {
          const records = keys.result.map((key, i) => ({ key, value: values.result[i] }));
          const taken = new Set(keys.result);
          const damaged = new Map();
          for (const r of records) {
            // A record kept aside before lies outside IDBFS's view (no timestamp): left there.
            if (typeof r.key === "string" && r.key.startsWith(kKeptAside) &&
                !(r.value !== null && typeof r.value === "object" && "timestamp" in r.value)) continue;
            const why = recordProblem(folder, r.key, r.value);
            if (why) damaged.set(r.key, why);
          }
          // A folder record lost takes what lies in it along (IDBFS could not make their folder).
          for (const r of records)
            if (!damaged.has(r.key) && typeof r.key === "string" && r.key.startsWith(folder + "/")) {
              const parts = r.key.slice(folder.length + 1).split("/");
              for (let i = 1; i < parts.length; ++i) {
                const dir = folder + "/" + parts.slice(0, i).join("/");
                const d = records.find((x) => x.key === dir);
                if (!d || damaged.has(dir) || !isWhole(d.value) || (d.value.mode & S_IFMT) !== S_IFDIR) {
                  damaged.set(r.key, "its folder " + dir + " has no whole record");
                  break;
                }
              }
            }
          const save = folder + "/" + saveName;
          const ofSave = (key) => key === save || ["-wal", "-shm", "-journal"].some((s) => key === save + s);
          if ([...damaged.keys()].some(ofSave))
            for (const r of records)
              if (ofSave(r.key) && !damaged.has(r.key)) damaged.set(r.key, "a file of the damaged save");
          if (damaged.size === 0) return;
          names = [...damaged.keys()].map((k) => `"${String(k)}" (${damaged.get(k)})`);
          const stamp = stampNow();
          try {
            for (const r of records) {
              if (!damaged.has(r.key)) continue;
              let aside = `${kKeptAside}${String(r.key)}.corrupt-${stamp}`;
              for (let n = 2; taken.has(aside); ++n) aside = `${kKeptAside}${String(r.key)}.corrupt-${stamp}-${n}`;
              taken.add(aside);
              store.put({ keptAside: String(r.key), at: new Date(), why: damaged.get(r.key), record: r.value }, aside);
              store.delete(r.key);
              kept.push(`"${String(r.key)}" (${damaged.get(r.key)}) as "${aside}"`);
            }
          } catch (e) {
            failure = String(e && e.message ? e.message : e);
            tx.abort();
          }
        };
        tx.oncomplete = () => {
          db.close();
          if (kept.length)
            console.error("the browser's storage held records that are not whole files of the saved game; kept them aside, " +
                          "untouched, and started without them: " + kept.join(", "));
          resolve("");
        };
        tx.onabort = () => {
          db.close();
          resolve(`the browser's storage holds records that are not whole files (${names.join(", ") || "not read"}) ` +
                  `and they could not be kept aside: ${failure || (tx.error ? tx.error.name + ": " + tx.error.message : "the transaction failed")}`);
        };
      };
    });
  }

  window.Module = {
    arguments: args,
    canvas: canvas,
    sdPage: sdPage,
    onRuntimeInitialized: () => { sdPage.runtimeReady = true; },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };

  // Nothing of the page moves under a finger: the canvas cancels its own touches; these catch
  // the rest (the covers, the page's edges) and the long-press menu.
  const cancel = (e) => e.preventDefault();
  document.addEventListener("touchmove", cancel, { passive: false });
  document.addEventListener("gesturestart", cancel);
  document.addEventListener("contextmenu", cancel);
  document.addEventListener("dblclick", cancel);

  // Browsers start WebAudio suspended until a gesture; Chrome does not count touchstart.
  function onGesture() {
    const al = typeof AL !== "undefined" ? AL : null;
    if (al && al.currentCtx && al.currentCtx.audioCtx && al.currentCtx.audioCtx.state !== "running")
      al.currentCtx.audioCtx.resume().catch(() => {});
    if (!onGesture.asked) {
      onGesture.asked = true;
      const root = document.documentElement;
      if (root.requestFullscreen && !document.fullscreenElement) {
        root.requestFullscreen({ navigationUI: "hide" })
          .then(() => screen.orientation && screen.orientation.lock ? screen.orientation.lock("landscape") : null)
          .catch(() => {});
      }
    }
  }
  window.addEventListener("touchend", onGesture, true);
  window.addEventListener("click", onGesture, true);

  // A phone's Back pops this entry: the game gets Escape, and the entry is pushed again.
  history.pushState({ swordDuel: true }, "");
  window.addEventListener("popstate", () => {
    if (sdPage.runtimeReady) Module._sd_web_back();
    history.pushState({ swordDuel: true }, "");
  });

  // Hidden or left: the world stops stepping and the save is copied to IndexedDB now.
  function setHidden(hidden) {
    if (sdPage.runtimeReady) Module._sd_web_page_hidden(hidden ? 1 : 0);
  }
  document.addEventListener("visibilitychange", () => setHidden(document.visibilityState === "hidden"));
  window.addEventListener("pagehide", () => setHidden(true));
  window.addEventListener("pageshow", () => setHidden(document.visibilityState === "hidden"));

  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then((granted) => { sdPage.persisted = granted; }, () => { sdPage.persisted = false; });
  }
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch((e) => console.error("offline play is off: " + e));
  }

  // The game starts once this page holds the save's lock, which it keeps while it lives (the
  // browser lets go of it when the page closes or crashes). Without Web Locks (an http page that
  // is not on this machine is no secure context) the game starts at once, as before.
  function startGame() {
    message.classList.remove("shown");
    loading.classList.add("shown");
    const script = document.createElement("script");
    script.src = "game.js";
    script.async = true;
    document.body.appendChild(script);
  }
  const kSaveLock = "sword-duel-save";
  const holdForever = () => new Promise(() => {});
  sdPage.waitingForOtherPage = false;
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request(kSaveLock, { ifAvailable: true }, (lock) => {
      if (lock) {
        startGame();
        return holdForever();
      }
      sdPage.waitingForOtherPage = true;
      show("Sword Duel is open in another tab. It goes on here when that tab is closed.");
      return navigator.locks.request(kSaveLock, () => {
        sdPage.waitingForOtherPage = false;
        startGame();
        return holdForever();
      });
    });
  } else {
    console.error("this browser cannot keep a second page of the game off the save (no Web Locks)");
    startGame();
  }
})();
