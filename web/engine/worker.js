// The engine's own thread, so that the page stays responsive while it searches.
// The page posts UCI command lines, and { explain: "<position arguments>", id }
// to have a position searched and explained (what vorn explain --json prints).
// Every line the engine writes is posted back as it is written; an explanation
// comes back as { id, explanation: "<JSON text>" }. Messages that arrive while
// the WebAssembly module is still loading wait their turn. When the engine
// ends (where the console program would exit), the worker posts { ended: true }
// and takes no more messages.
importScripts("vorn.js")

const g_waiting = []
let g_engine = null
let g_ended = false

function end() {
  g_ended = true
  postMessage({ ended: true })
}

function run(message) {
  if (g_ended) return
  if (typeof message === "string") {
    if (g_engine.runLine(message) === 0) end()
    return
  }
  const explanation = g_engine.explain(message.explain)
  if (explanation === "") end()
  else postMessage({ id: message.id, explanation })
}

onmessage = (event) => {
  if (g_engine === null) g_waiting.push(event.data)
  else run(event.data)
}

createVornEngine({ print: (line) => postMessage(line) }).then((engine) => {
  if (engine.cwrap("vorn_start", "number", [])() === 0) {
    end()
    return
  }
  g_engine = {
    runLine: engine.cwrap("vorn_command", "number", ["string"]),
    explain: engine.cwrap("vorn_explain", "string", ["string"]),
  }
  for (const message of g_waiting.splice(0)) run(message)
})
