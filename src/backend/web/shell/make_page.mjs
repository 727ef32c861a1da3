// Build step of the game page: copies the page's own files next to game.js, game.wasm and
// game.data, writes the web app manifest, and writes the service worker with the list of the
// page's files and a version made from their contents (so any change makes a new cache).
//   node make_page.mjs SHELL_DIR PAGE_DIR
import { createHash } from "node:crypto";
import { copyFileSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { join } from "node:path";

const [shellDir, pageDir] = process.argv.slice(2);
if (!shellDir || !pageDir) {
  console.error("usage: node make_page.mjs SHELL_DIR PAGE_DIR");
  process.exit(2);
}

for (const name of ["index.html", "page.js"]) copyFileSync(join(shellDir, name), join(pageDir, name));

const manifest = {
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
    { src: "sword-duel-192.png", sizes: "192x192", type: "image/png", purpose: "any maskable" },
    { src: "sword-duel-512.png", sizes: "512x512", type: "image/png", purpose: "any maskable" },
  ],
};
writeFileSync(join(pageDir, "manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");

const files = ["index.html", "page.js", "game.js", "game.wasm", "game.data", "manifest.webmanifest", "sword-duel-192.png", "sword-duel-512.png"];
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
console.log(`make_page: ${pageDir} version ${version}`);
