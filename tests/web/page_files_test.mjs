// The game page's files as a server hands them out: the brotli and gzip copies and the headers
// that go with them (scripts/web-serve.mjs), the manifest and its icons, and the server's one
// line for a port that is taken. No browser needed.
//   node --test tests/web/page_files_test.mjs        (after cmake --build --preset web)
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createServer, get } from "node:http";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { PNG } from "pngjs";

import { acceptedEncodings, serve } from "../../scripts/web-serve.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageDir = process.env.SD_WEB_PAGE || join(root, "build", "web", "page");
const compressed = ["index.html", "page.js", "help.html", "game.js", "game.wasm", "game.data", "manifest.webmanifest", "sw.js"];

let server;
before(async () => {
  server = await serve(pageDir);
});
after(async () => server && server.close());

function fetchRaw(path, acceptEncoding) {
  return new Promise((ok, fail) => {
    const headers = acceptEncoding === undefined ? {} : { "Accept-Encoding": acceptEncoding };
    get(server.url + path, { headers }, (res) => {
      const parts = [];
      res.on("data", (d) => parts.push(d));
      res.on("end", () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on("error", fail);
  });
}

test("every compressible file has brotli and gzip copies of the same bytes", () => {
  for (const name of compressed) {
    const file = readFileSync(join(pageDir, name));
    const br = readFileSync(join(pageDir, name + ".br"));
    const gz = readFileSync(join(pageDir, name + ".gz"));
    assert.ok(brotliDecompressSync(br).equals(file), `${name}.br`);
    assert.ok(gunzipSync(gz).equals(file), `${name}.gz`);
    assert.ok(br.length < file.length && gz.length < file.length, `${name}: copies are smaller`);
  }
  assert.ok(!existsSync(join(pageDir, "sword-duel-512.png.gz")), "PNGs are not compressed again");
});

test("the server sends the copy the browser accepts, with Content-Encoding and Vary", async () => {
  const wasm = readFileSync(join(pageDir, "game.wasm"));
  const cases = [
    { accept: "gzip, deflate, br", encoding: "br" },
    { accept: "br;q=0, gzip", encoding: "gzip" },
    { accept: "gzip;q=0.5", encoding: "gzip" },
    { accept: "identity", encoding: undefined },
    { accept: "*", encoding: "br" },
    { accept: "*, br;q=0", encoding: "gzip" },
    { accept: undefined, encoding: undefined },
  ];
  for (const c of cases) {
    const res = await fetchRaw("game.wasm", c.accept);
    assert.equal(res.status, 200, c.accept);
    assert.equal(res.headers["content-type"], "application/wasm", c.accept);
    assert.equal(res.headers["content-encoding"], c.encoding, c.accept);
    assert.equal(res.headers.vary, "Accept-Encoding", c.accept);
    assert.equal(Number(res.headers["content-length"]), res.body.length, c.accept);
    const body = c.encoding === "br" ? brotliDecompressSync(res.body) : c.encoding === "gzip" ? gunzipSync(res.body) : res.body;
    assert.ok(body.equals(wasm), c.accept);
  }
  const page = await fetchRaw("", "br");
  assert.equal(page.headers["content-encoding"], "br");
  assert.equal(page.headers["content-type"], "text/html; charset=utf-8");
  const png = await fetchRaw("sword-duel-192.png", "gzip, br");
  assert.equal(png.headers["content-encoding"], undefined);
  assert.equal(png.headers.vary, undefined, "a file without copies does not vary");
  assert.deepEqual(acceptedEncodings("GZIP ; q=1, Br"), ["br", "gzip"]);
});

test("the manifest has an id and separate any and maskable icons; the maskable ones keep the safe zone", () => {
  const manifest = JSON.parse(readFileSync(join(pageDir, "manifest.webmanifest"), "utf8"));
  assert.equal(typeof manifest.id, "string");
  assert.ok(manifest.id.length > 0);
  const purposes = manifest.icons.map((i) => i.purpose);
  assert.deepEqual([...new Set(purposes)].sort(), ["any", "maskable"]);
  for (const icon of manifest.icons) {
    const png = PNG.sync.read(readFileSync(join(pageDir, icon.src)));
    assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
    if (icon.purpose !== "maskable") continue;
    // Outside the circle of 40% of the size round the centre (what any mask keeps) only the
    // background, opaque to the corners; inside it the icon's frame and sword.
    const n = png.width, at = (x, y) => png.data.subarray((y * n + x) * 4, (y * n + x) * 4 + 4);
    const bg = Buffer.from(at(0, 0));
    assert.equal(bg[3], 255, `${icon.src}: opaque corners`);
    let inside = 0;
    for (let y = 0; y < n; ++y)
      for (let x = 0; x < n; ++x) {
        const r = Math.hypot(x + 0.5 - n / 2, y + 0.5 - n / 2);
        const same = at(x, y).equals(bg);
        if (r > 0.4 * n) assert.ok(same, `${icon.src}: (${x}, ${y}) is outside the safe zone but not background`);
        else if (!same) ++inside;
      }
    assert.ok(inside > n * n * 0.1, `${icon.src}: the icon is drawn inside the safe zone`);
  }
});

test("a port that is taken gives one line that says to pass another port or 0", async () => {
  const holder = createServer();
  await new Promise((ok) => holder.listen(0, "127.0.0.1", ok));
  const port = holder.address().port;
  try {
    const child = spawn(process.execPath, [join(root, "scripts", "web-serve.mjs"), pageDir, String(port)]);
    let out = "", err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    const code = await new Promise((ok) => child.on("exit", ok));
    assert.equal(code, 1);
    assert.equal(out, "");
    const lines = err.trimEnd().split("\n");
    assert.equal(lines.length, 1, err);
    assert.match(lines[0], new RegExp(`port ${port} .*taken.*another port, or 0`));
  } finally {
    holder.close();
  }
});
