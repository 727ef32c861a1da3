// Build step of the game page: copies the page's own files next to game.js, game.wasm and
// game.data, writes the web app manifest, writes the service worker with the list of the
// page's files and a version made from their contents (so any change makes a new cache), and
// beside every file that compresses a brotli (FILE.br) and a gzip (FILE.gz) copy, which a server
// sends to browsers that accept them (scripts/web-serve.mjs; docs/web.md for other servers).
// It also puts the look test's pictures (LOOKS_DIR/after-SCENE.png, kept in docs/looks) into
// screenshots/SCENE.png: the screenshots that the desktop's AppStream metainfo names.
//   node make_page.mjs SHELL_DIR PAGE_DIR LOOKS_DIR
import { createHash } from "node:crypto";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync, existsSync, rmSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const [shellDir, pageDir, looksDir] = process.argv.slice(2);
if (!shellDir || !pageDir || !looksDir) {
  console.error("usage: node make_page.mjs SHELL_DIR PAGE_DIR LOOKS_DIR");
  process.exit(2);
}

for (const name of ["index.html", "page.js", "help.html"]) copyFileSync(join(shellDir, name), join(pageDir, name));

mkdirSync(join(pageDir, "screenshots"), { recursive: true });
for (const scene of ["Title", "Mainmenu", "Match", "Shop"])
  copyFileSync(join(looksDir, `after-${scene}.png`), join(pageDir, "screenshots", `${scene}.png`));

const manifest = {
  id: "./",
  name: "Sword Duel",
  short_name: "Sword Duel",
  description: "A sword duel played with swipes",
  start_url: "./",
  scope: "./",
  display: "fullscreen",
  orientation: "landscape",
  background_color: "#16233A",
  theme_color: "#16233A",
  icons: [
    { src: "sword-duel-192.png", sizes: "192x192", type: "image/png", purpose: "any" },
    { src: "sword-duel-512.png", sizes: "512x512", type: "image/png", purpose: "any" },
    { src: "sword-duel-maskable-192.png", sizes: "192x192", type: "image/png", purpose: "maskable" },
    { src: "sword-duel-maskable-512.png", sizes: "512x512", type: "image/png", purpose: "maskable" },
  ],
};
writeFileSync(join(pageDir, "manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");

const icons = manifest.icons.map((icon) => icon.src);
const files = ["index.html", "page.js", "help.html", "game.js", "game.wasm", "game.data", "manifest.webmanifest", ...icons];
const hash = createHash("sha256");
for (const name of files) {
  const path = join(pageDir, name);
  if (!existsSync(path)) {
    console.error(`make_page: ${path} is missing`);
    process.exit(1);
  }
  hash.update(name).update(readFileSync(path));
}
const version = hash.digest("hex").slice(0, 16);
const worker = readFileSync(join(shellDir, "sw.js.in"), "utf8")
  .replace("@VERSION@", version)
  .replace("@FILES@", JSON.stringify(["./", ...files]));
writeFileSync(join(pageDir, "sw.js"), worker);
writeFileSync(join(pageDir, "version.txt"), version + "\n");

// The compressed copies. PNGs are compressed already; a copy that would not be smaller is left
// out (and an old one removed), so a server sends the file itself.
for (const name of ["sw.js", "version.txt", ...files.filter((f) => !f.endsWith(".png"))]) {
  const data = readFileSync(join(pageDir, name));
  const copies = {
    ".br": brotliCompressSync(data, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length },
    }),
    ".gz": gzipSync(data, { level: 9 }),
  };
  for (const [suffix, packed] of Object.entries(copies)) {
    const path = join(pageDir, name + suffix);
    if (packed.length < data.length) writeFileSync(path, packed);
    else rmSync(path, { force: true });
  }
}
console.log(`make_page: ${pageDir} version ${version}`);
