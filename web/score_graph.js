// VORN's score over the game as a small SVG chart, drawn by hand: a line, a
// dot per searched position and a mark on the position shown. A charting
// library would weigh more than the whole page's own code for this one chart.
import { formatScore, isMate } from "./review.js"

const SVG = "http://www.w3.org/2000/svg"
const WIDTH = 600
const HEIGHT = 150
const PAD = 6
// The vertical scale squeezes large scores, so that a pawn still shows in a
// game where someone is a queen up; a mate lies on the edge.
const SCALE_CP = 400

function element(name, attributes, parent) {
  const node = document.createElementNS(SVG, name)
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value)
  parent.append(node)
  return node
}

function yOf(score) {
  const share = isMate(score) ? Math.sign(score) : Math.tanh(score / SCALE_CP)
  return HEIGHT / 2 - share * (HEIGHT / 2 - PAD)
}

// points: [{ ply, score (White's side), label }]; plies: the moves of the
// game; shown: the ply on the board. onPick(ply) when a position is clicked.
export function drawScoreGraph(svg, { points, plies, shown, onPick }) {
  svg.replaceChildren()
  svg.setAttribute("viewBox", `0 0 ${WIDTH} ${HEIGHT}`)
  const xOf = (ply) => PAD + (ply / Math.max(plies, 1)) * (WIDTH - 2 * PAD)
  element("rect", { class: "graph-black", x: 0, y: HEIGHT / 2, width: WIDTH, height: HEIGHT / 2 }, svg)
  for (const pawns of [-3, -1, 1, 3]) {
    const y = yOf(pawns * 100)
    element("line", { class: "graph-grid", x1: 0, x2: WIDTH, y1: y, y2: y }, svg)
  }
  element("line", { class: "graph-axis", x1: 0, x2: WIDTH, y1: HEIGHT / 2, y2: HEIGHT / 2 }, svg)
  element("line", { class: "graph-shown", x1: xOf(shown), x2: xOf(shown), y1: 0, y2: HEIGHT }, svg)
  // The line joins positions searched one after the other and breaks where
  // a position was not searched.
  let path = ""
  points.forEach((point, index) => {
    const joined = index > 0 && points[index - 1].ply === point.ply - 1
    path += `${joined ? "L" : "M"}${xOf(point.ply).toFixed(1)},${yOf(point.score).toFixed(1)}`
  })
  if (path) element("path", { class: "graph-line", d: path }, svg)
  for (const point of points) {
    const dot = element(
      "circle",
      {
        class: `graph-dot${isMate(point.score) ? " graph-mate" : ""}${point.ply === shown ? " graph-dot-shown" : ""}`,
        cx: xOf(point.ply),
        cy: yOf(point.score),
        r: point.ply === shown ? 6 : 4,
        "data-ply": point.ply,
        "data-score": point.score,
      },
      svg,
    )
    element("title", {}, dot).textContent = `${point.label}: ${formatScore(point.score)}`
  }
  // A click anywhere picks the searched position nearest across: a dot is a
  // small target for a finger.
  svg.onclick = (event) => {
    if (points.length === 0) return
    const box = svg.getBoundingClientRect()
    const x = ((event.clientX - box.left) / box.width) * WIDTH
    const nearest = points.reduce((a, b) => (Math.abs(xOf(a.ply) - x) <= Math.abs(xOf(b.ply) - x) ? a : b))
    onPick(nearest.ply)
  }
}
