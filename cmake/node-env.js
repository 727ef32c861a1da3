// Prepended to the browser build's node executables: getenv() sees node's environment
// (emscripten starts programs with a small made-up one), as a native program sees its own.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  for (var key in process.env) ENV[key] = process.env[key];
});
