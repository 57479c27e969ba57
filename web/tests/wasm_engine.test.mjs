// The WebAssembly build must be the same engine as the native one: the same
// replies to the same lines, over the bench list the same move, score and node
// count for every position, and the same explanation as vorn explain --json.
// It also reports its speed against native.
import assert from "node:assert/strict"
import { execFileSync } from "node:child_process"
import { readFileSync } from "node:fs"
import path from "node:path"
import { test } from "node:test"

import { GO_LINE, NATIVE_BUILD, REPO, loadWasmEngine, nativeExplain, parseSearchReply } from "./support.mjs"

// The bench list is read from the bench tool's source, so that the two never
// drift apart: one quoted position-command argument per line of the array.
function benchPositions() {
  const source = readFileSync(path.join(REPO, "tools/bench_positions.h"), "utf8")
  const start = source.indexOf("BENCH_POSITIONS[]")
  const list = source.slice(start, source.indexOf("};", start))
  return [...list.matchAll(/^\s*"([^"]+)",?$/gm)].map((match) => match[1])
}

// One line per position: depth <d> bestmove <move> score <cp> nodes <n> ms <t>.
function nativeBench() {
  const output = execFileSync(path.join(NATIVE_BUILD, "vorn"), ["bench"], { encoding: "utf8" })
  const rows = [...output.matchAll(/^depth (\d+) bestmove (\S+) score (-?\d+) nodes (\d+) ms \d+$/gm)]
  const total = output.match(/^total nodes (\d+) ms (\d+) nps (\d+)$/m)
  return {
    rows: rows.map((m) => ({ depth: Number(m[1]), bestmove: m[2], score: Number(m[3]), nodes: Number(m[4]) })),
    nodes: Number(total[1]),
    nps: Number(total[3]),
  }
}

test("the engine answers the GUI's first lines as the console program does", async () => {
  const engine = await loadWasmEngine()
  const cases = [
    { line: "uci", lines: ["id name VORN 0.3a", "id author Ardelmo", "uciok"] },
    { line: "isready", lines: ["readyok"] },
    { line: "go depth 8", lines: [] }, // no position yet: ignored
    { line: "position startpos moves e2e4", lines: [] },
    { line: "go", lines: [] }, // go alone is a word the engine does not know
  ]
  for (const { line, lines } of cases) {
    assert.deepEqual(engine.send(line), { alive: true, lines }, line)
  }
  assert.deepEqual(engine.send("quit"), { alive: false, lines: [] })
})

test("a mated side to move is answered with the null move and no info line", async () => {
  const engine = await loadWasmEngine()
  engine.send("isready")
  engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4")
  // The engine's null move text carries its own newline, hence the empty line.
  assert.deepEqual(engine.send(GO_LINE).lines, ["bestmove 0000", ""])
})

test("every bench position gets the native engine's move, score and node count", async (t) => {
  const positions = benchPositions()
  const native = nativeBench()
  assert.equal(positions.length, native.rows.length, "the bench list and the bench tool's lines")
  const engine = await loadWasmEngine()
  engine.send("uci")
  engine.send("isready")
  let nodes = 0
  let milliseconds = 0
  positions.forEach((arguments_, index) => {
    engine.send(`position ${arguments_}`)
    const started = performance.now()
    const reply = engine.send(GO_LINE)
    milliseconds += performance.now() - started
    const searched = { ...parseSearchReply(reply.lines), nodes: engine.searchedNodes() }
    nodes += searched.nodes
    assert.deepEqual(searched, native.rows[index], arguments_)
  })
  assert.equal(nodes, native.nodes)
  const nps = Math.round((nodes * 1000) / milliseconds)
  t.diagnostic(`wasm total nodes ${nodes} ms ${Math.round(milliseconds)} nps ${nps}`)
  t.diagnostic(`native total nodes ${native.nodes} nps ${native.nps}`)
  t.diagnostic(`wasm speed ${(nps / native.nps).toFixed(2)} of native`)
})

test("every bench position gets the explanation of vorn explain --json", async () => {
  const engine = await loadWasmEngine()
  engine.send("uci")
  engine.send("isready")
  for (const arguments_ of benchPositions()) {
    const explanation = JSON.parse(engine.explain(arguments_))
    assert.equal(typeof explanation.search.time_ms, "number")
    delete explanation.search.time_ms
    assert.deepEqual(explanation, nativeExplain(arguments_).explanation, arguments_)
  }
})

test("an explanation is asked for as a go is: once per new position, and not past the engine's end", async () => {
  const engine = await loadWasmEngine()
  engine.send("isready")
  const cases = [
    // A position line that sets up no game gives nothing to search.
    { arguments_: "moves e2e4", reply: "null" },
    { arguments_: "startpos moves e2e4", bestmove: "e7e5" },
    // The mated side to move: no search, the null move.
    { arguments_: "startpos moves f2f3 e7e5 g2g4 d8h4", bestmove: "0000" },
    // A move that is not legal ends the engine, as it would the console program.
    { arguments_: "startpos moves e2e5", reply: "" },
  ]
  for (const { arguments_, reply, bestmove } of cases) {
    const answer = engine.explain(arguments_)
    if (reply !== undefined) assert.equal(answer, reply, arguments_)
    else assert.equal(JSON.parse(answer).search.bestmove, bestmove, arguments_)
  }
})
