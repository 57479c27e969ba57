// What the page's tests share: where things are, the native engine as a GUI
// would run it, and the WebAssembly engine loaded into node as the page's
// worker loads it.
import { execFileSync } from "node:child_process"
import { readFileSync } from "node:fs"
import { createRequire } from "node:module"
import path from "node:path"
import { fileURLToPath } from "node:url"

export const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..")
export const REPO = path.resolve(WEB, "..")
export const DIST = path.join(WEB, "dist")
// The native Release build the tests compare with; CI builds it first.
export const NATIVE_BUILD = process.env.VORN_NATIVE_BUILD || path.join(REPO, "build")

// The go line the page sends. The engine answers a go only when the word go has
// arguments, and it ignores every argument but ponder.
export const GO_LINE = "go depth 8"

// The engine's reply to one search: the info line's depth and score (from the
// side to move) and the best move.
export function parseSearchReply(lines) {
  const info = lines.map((line) => line.match(/^info depth (\d+) score cp (-?\d+) pv (\S+)$/)).find(Boolean)
  const best = lines.map((line) => line.match(/^bestmove (\S+)$/)).find(Boolean)
  if (!best) throw new Error(`no bestmove in: ${JSON.stringify(lines)}`)
  return {
    depth: info ? Number(info[1]) : null,
    score: info ? Number(info[2]) : null,
    bestmove: best[1],
  }
}

// The native engine's reply to a position line, from a fresh process fed the
// lines a GUI sends.
export function nativeSearch(positionLine) {
  const input = `uci\nisready\n${positionLine}\n${GO_LINE}\nquit\n`
  const output = execFileSync(path.join(NATIVE_BUILD, "vorn"), { input, encoding: "utf8" })
  return parseSearchReply(output.split("\n"))
}

// The WebAssembly engine in this process. send() runs one command line and
// returns the lines the engine wrote for it.
export async function loadWasmEngine() {
  const require = createRequire(import.meta.url)
  const createVornEngine = require(path.join(DIST, "engine/vorn.js"))
  let replies = []
  const engine = await createVornEngine({
    wasmBinary: readFileSync(path.join(DIST, "engine/vorn.wasm")),
    print: (line) => replies.push(line),
  })
  if (engine.cwrap("vorn_start", "number", [])() !== 1) throw new Error("the engine could not start")
  const runLine = engine.cwrap("vorn_command", "number", ["string"])
  const searchedNodes = engine.cwrap("vorn_searched_nodes", "number", [])
  const explain = engine.cwrap("vorn_explain", "string", ["string"])
  return {
    send(line) {
      replies = []
      const alive = runLine(line) === 1
      return { alive, lines: replies }
    },
    searchedNodes,
    // The engine's explanation as JSON text; "" when the engine ended on the
    // position, "null" when it had no new position to search.
    explain,
  }
}

// The native engine's explanation of a position (vorn explain --json), with the
// time it took: the one field that differs from run to run.
export function nativeExplain(positionArguments) {
  const output = execFileSync(path.join(NATIVE_BUILD, "vorn"), ["explain", "--json", positionArguments], {
    encoding: "utf8",
  })
  const explanation = JSON.parse(output)
  const ms = explanation.search.time_ms
  delete explanation.search.time_ms
  return { explanation, ms }
}
