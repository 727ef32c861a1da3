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
  };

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
