// The engine's own thread, so that the page stays responsive while it searches.
// The page posts UCI command lines; every line the engine writes is posted back
// as it is written. Lines that arrive while the WebAssembly module is still
// loading wait their turn. When the engine ends (where the console program would
// exit), the worker posts { ended: true } and takes no more lines.
importScripts("vorn.js")

const g_waiting_lines = []
let g_run_line = null
let g_ended = false

function runLine(line) {
  if (g_ended) return
  if (g_run_line(line) === 0) {
    g_ended = true
    postMessage({ ended: true })
  }
}

onmessage = (event) => {
  if (g_run_line === null) g_waiting_lines.push(event.data)
  else runLine(event.data)
}

createVornEngine({ print: (line) => postMessage(line) }).then((engine) => {
  if (engine.cwrap("vorn_start", "number", [])() === 0) {
    g_ended = true
    postMessage({ ended: true })
    return
  }
  g_run_line = engine.cwrap("vorn_command", "number", ["string"])
  for (const line of g_waiting_lines.splice(0)) runLine(line)
})
