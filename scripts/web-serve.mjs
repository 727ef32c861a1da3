// Serves a folder (the game page, build/web/page) over HTTP on 127.0.0.1 only, with the types a
// browser wants for the game's files. A file with a precompressed copy beside it (FILE.br, FILE.gz,
// written by the page's build) is sent as that copy when the browser accepts its encoding, with
// Content-Encoding and Vary: Accept-Encoding. As a program it prints the address and serves until
// ended:
//   node scripts/web-serve.mjs [FOLDER] [PORT]      (PORT 0 or absent: a free one)
// As a module: const server = await serve(folder, port); server.url; await server.close().
import { createServer } from "node:http";
import { createReadStream, statSync } from "node:fs";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
  ".txt": "text/plain; charset=utf-8",
};

// The precompressed copies, best first: [encoding, file suffix].
const encodings = [["br", ".br"], ["gzip", ".gz"]];

/// The encodings an Accept-Encoding header allows (a q of 0 refuses one; "*" allows the rest).
export function acceptedEncodings(header) {
  const allowed = new Map();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.toLowerCase().split(";").map((p) => p.trim());
    if (!name) continue;
    const q = params.find((p) => p.startsWith("q="));
    allowed.set(name, q === undefined ? 1 : Number(q.slice(2)) || 0);
  }
  return encodings
    .filter(([name]) => (allowed.has(name) ? allowed.get(name) > 0 : (allowed.get("*") || 0) > 0))
    .map(([name]) => name);
}

function fileSize(file) {
  try {
    const st = statSync(file);
    return st.isFile() ? st.size : -1;
  } catch {
    return -1;
  }
}

export function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith("/")) path += "index.html";
    // Only files inside the folder: "..", encoded or not, cannot leave it.
    const file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    let size = fileSize(file);
    if (size < 0) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    const headers = {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      "Cache-Control": "no-cache",  // the service worker keeps the versioned copies
    };
    let body = file;
    const copies = encodings.filter(([, suffix]) => fileSize(file + suffix) >= 0);
    if (copies.length) {
      // The answer depends on the request's Accept-Encoding, also for caches in between.
      headers.Vary = "Accept-Encoding";
      const accepted = acceptedEncodings(req.headers["accept-encoding"]);
      const copy = copies.find(([name]) => accepted.includes(name));
      if (copy) {
        body = file + copy[1];
        size = fileSize(body);
        headers["Content-Encoding"] = copy[0];
      }
    }
    headers["Content-Length"] = size;
    res.writeHead(200, headers);
    if (req.method === "HEAD") res.end();
    else createReadStream(body).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      const url = `http://127.0.0.1:${server.address().port}/`;
      ok({ url, close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }) });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || "build/web/page";
  const portText = process.argv[3] || "0";
  const port = Number(portText);
  if (!/^[0-9]+$/.test(portText) || port > 65535) {
    console.error(`web-serve: the port must be a number from 0 to 65535 (0: any free one), not "${portText}"`);
    process.exit(2);
  }
  let server;
  try {
    server = await serve(folder, port);
  } catch (e) {
    if (e.code === "EADDRINUSE")
      console.error(`web-serve: port ${port} on 127.0.0.1 is taken; pass another port, or 0 for any free one`);
    else if (e.code === "EACCES")
      console.error(`web-serve: port ${port} needs more rights than this user has; pass a port above 1023, or 0 for any free one`);
    else console.error(`web-serve: cannot listen on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  }
  console.log(`Sword Duel is served at ${server.url} (127.0.0.1 only; Ctrl+C stops it)`);
}
