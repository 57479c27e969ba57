// The Why panel: VORN's explanation of one position (the JSON of vorn explain)
// as the page shows it. Every text from the engine or the game goes in as text,
// never as HTML.
import { formatScore } from "./review.js"

function add(parent, name, text, className) {
  const node = document.createElement(name)
  if (text !== undefined) node.textContent = text
  if (className) node.className = className
  parent.append(node)
  return node
}

function row(table, cells, header = false) {
  const tr = add(table, "tr")
  for (const cell of cells) add(tr, header ? "th" : "td", String(cell))
  return tr
}

const READINGS = [
  { key: "full", title: "Full evaluation", leaves: "leaves with 24 pieces or fewer" },
  { key: "light", title: "Light evaluation", leaves: "leaves with more than 24 pieces" },
]

function readingTable(parent, explanation, { key, title, leaves }) {
  const reading = explanation.evaluations[key]
  const used = explanation.leaf_evaluation === key
  const box = add(parent, "div", undefined, `reading${used ? " reading-used" : ""}`)
  box.dataset.reading = key
  add(box, "p", `${title} (${leaves})${used ? ", used here" : ""}`, "reading-title")
  const mover = explanation.side_to_move === "white" ? "White" : "Black"
  if (reading.result === "checkmate") {
    add(box, "p", `${mover} is checkmated: ${reading.score}, the mate score of the leaf ply.`)
    return
  }
  if (reading.result === "stalemate") {
    add(box, "p", `${mover} is stalemated: 0.`)
    return
  }
  const table = add(box, "table", undefined, "terms")
  row(table, ["term", "White", "Black"], true)
  for (const term of reading.terms) row(table, [term.name, term.white, term.black])
  const total = row(table, ["White less Black", "", `${reading.score > 0 ? "+" : ""}${reading.score}`])
  total.className = "terms-total"
  if (reading.short_cut) add(box, "p", "A lone king: the short cut leaves out every pawn and line term.", "note")
}

// Shows the explanation in the container. title: what the panel is about;
// sanOf(lan): the move in the notation of the game; onPreview(lan) while the
// pointer or the focus is on a root move, onPreviewEnd() after.
export function showExplanation(container, explanation, { title, sanOf, onPreview, onPreviewEnd }) {
  container.replaceChildren()
  add(container, "p", title, "why-title")
  const search = explanation.search
  const mover = explanation.side_to_move === "white" ? "White" : "Black"
  const pieces = explanation.pieces.white + explanation.pieces.black
  if (search.result) {
    add(container, "p", `${mover} has no legal move: ${search.result}.`, "why-summary")
  } else {
    const seconds = (search.time_ms / 1000).toFixed(2)
    add(
      container,
      "p",
      `VORN plays ${sanOf(search.bestmove)} (${search.bestmove}), ` +
        `score ${formatScore(search.score_for_side_to_move)} ` +
        `for ${mover}; depth ${search.depth}, ${search.nodes.toLocaleString("en")} nodes, ${seconds} s.`,
      "why-summary",
    )
    add(
      container,
      "p",
      `The ${search.root_moves.length} moves in the order searched, scores from White's side: ≤ at most, ≥ at ` +
        "least (the search learnt only that the move is no better than the best before it).",
      "note",
    )
    const box = add(container, "div", undefined, "root-box")
    const table = add(box, "table", undefined, "root-moves")
    row(table, ["#", "move", "score"], true)
    search.root_moves.forEach((root, index) => {
      const bound = root.bound === "<=" ? "≤ " : root.bound === ">=" ? "≥ " : ""
      const tr = row(table, [index + 1, `${sanOf(root.move)} (${root.move})`, `${bound}${formatScore(root.score)}`])
      tr.tabIndex = 0
      tr.dataset.move = root.move
      tr.dataset.score = root.score
      tr.dataset.bound = root.bound ?? ""
      if (root.move === search.bestmove) tr.className = "chosen"
      tr.addEventListener("mouseenter", () => onPreview(root.move))
      tr.addEventListener("focus", () => onPreview(root.move))
      tr.addEventListener("click", () => onPreview(root.move))
      tr.addEventListener("mouseleave", onPreviewEnd)
      tr.addEventListener("blur", onPreviewEnd)
    })
  }
  const light = explanation.leaf_evaluation === "light"
  add(
    container,
    "p",
    `The leaves of this position, at ply ${explanation.leaf_ply}, use the ${explanation.leaf_evaluation} ` +
      `evaluation while they keep its ${pieces} pieces (${light ? "more than" : "no more than"} 24).`,
    "why-leaf",
  )
  const readings = add(container, "div", undefined, "readings")
  for (const reading of READINGS) readingTable(readings, explanation, reading)
}
