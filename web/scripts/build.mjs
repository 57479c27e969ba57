// Builds the page into web/dist: the engine compiled to WebAssembly with
// emscripten (through the project's CMake files), the page's own files, and the
// board and rules libraries copied from node_modules, so that the page needs no
// network once served.
//
//   npm run build      (after npm ci)
import { execFileSync } from "node:child_process"
import { cpSync, mkdirSync, rmSync, writeFileSync } from "node:fs"
import path from "node:path"
import { fileURLToPath } from "node:url"

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..")
const REPO = path.resolve(WEB, "..")
const WASM_BUILD = path.join(REPO, "build-wasm")
const DIST = path.join(WEB, "dist")

// Debian's emscripten runs its JavaScript optimiser under the system node,
// which finds acorn only in the system's module folder.
const emscriptenEnv = {
  ...process.env,
  NODE_PATH: [process.env.NODE_PATH, "/usr/share/nodejs"].filter(Boolean).join(path.delimiter),
}

function run(command, args) {
  console.log(`> ${command} ${args.join(" ")}`)
  execFileSync(command, args, { stdio: "inherit", env: emscriptenEnv })
}

function copy(from, to) {
  mkdirSync(path.dirname(path.join(DIST, to)), { recursive: true })
  cpSync(path.join(WEB, from), path.join(DIST, to), { recursive: true })
}

run("emcmake", ["cmake", "-S", REPO, "-B", WASM_BUILD, "-DCMAKE_BUILD_TYPE=Release"])
run("cmake", ["--build", WASM_BUILD, "-j2"])

rmSync(DIST, { recursive: true, force: true })
const PAGE_FILES = ["index.html", "app.js", "review.js", "score_graph.js", "why_panel.js", "style.css", "engine/worker.js"]
for (const file of PAGE_FILES) copy(file, file)
for (const file of ["vorn.js", "vorn.wasm"]) {
  cpSync(path.join(WASM_BUILD, "web/engine", file), path.join(DIST, "engine", file))
}
// The page's own files are modules; emscripten's vorn.js is a script, which
// the node tests load with require.
writeFileSync(path.join(DIST, "engine/package.json"), '{ "type": "commonjs" }\n')
copy("node_modules/chess.js/dist/esm/chess.js", "vendor/chess.js/chess.js")
copy("node_modules/chess.js/LICENSE", "vendor/chess.js/LICENSE")
copy("node_modules/cm-chessboard/src", "vendor/cm-chessboard/src")
copy("node_modules/cm-chessboard/assets", "vendor/cm-chessboard/assets")
copy("node_modules/cm-chessboard/LICENSE", "vendor/cm-chessboard/LICENSE")
console.log(`page built in ${path.relative(REPO, DIST)}/`)
