// How VORN judges the moves of a game, and the game written back as PGN with
// its judgement. These are plain functions of VORN's explanations (the JSON of
// vorn explain), so that the node tests check them without a browser.

// Scores at or beyond MATE_THRESHOLD centipawns are mates: MATE_SCORE less
// MATE_PLY_PENALTY for each ply to the mate.
export const MATE_SCORE = 15000
export const MATE_PLY_PENALTY = 15
export const MATE_THRESHOLD = 14000

// A move's loss is taken on scores capped at ten pawns, a mate counting as ten:
// going from +25 to +15 changes nothing, going from a mate to +9 gives up a win.
export const REVIEW_CAP = 1000
// The marks by the loss in centipawns, worst first.
export const MARKS = [
  { mark: "??", name: "blunder", plural: "blunders", from: 300 },
  { mark: "?", name: "mistake", plural: "mistakes", from: 100 },
  { mark: "?!", name: "inaccuracy", plural: "inaccuracies", from: 50 },
]

export function isMate(score) {
  return Math.abs(score) >= MATE_THRESHOLD
}

// VORN's score of a searched position from White's side: the score of its
// best move, or, without a legal move, the mate score or 0 for stalemate.
export function whiteScore(explanation) {
  const score = explanation.search.score_for_side_to_move
  return explanation.side_to_move === "white" ? score : -score
}

// Moves to the mate (1 for a mate in one), 0 when the mate is on the board.
function movesToMate(score) {
  return Math.ceil((MATE_SCORE - Math.abs(score)) / MATE_PLY_PENALTY / 2)
}

// A score from White's side, short: +0.35, -1.20, #3 (White mates in three),
// -#2 (Black mates in two).
export function formatScore(score) {
  if (isMate(score)) return `${score > 0 ? "" : "-"}#${movesToMate(score)}`
  const pawns = (score / 100).toFixed(2)
  return score > 0 ? `+${pawns}` : pawns
}

// The score from one side, in words, as the engine line has always shown it.
export function describeScore(score) {
  if (isMate(score)) {
    const moves = movesToMate(score)
    return score > 0 ? `mates in ${moves}` : `is mated in ${moves}`
  }
  const pawns = (score / 100).toFixed(2)
  return score > 0 ? `+${pawns}` : pawns
}

function capped(score) {
  return Math.max(-REVIEW_CAP, Math.min(REVIEW_CAP, score))
}

// The judgement of a move by VORN's own measure, from its searches of the
// position before the move and of the position after it: when VORN would have
// played something else, the move loses what VORN's choice scored less what
// the position after the move played scores, for the side that moved. Depth and
// horizon make that a little negative at times; it then counts as nothing.
export function judgeMove(before, after, playedLan) {
  const best = before.search.bestmove
  const bestScore = whiteScore(before)
  const afterScore = whiteScore(after)
  if (playedLan === best) return { best, bestScore, afterScore, own: true, loss: 0, mark: "", name: "" }
  const swing = capped(bestScore) - capped(afterScore)
  const loss = Math.max(0, before.side_to_move === "white" ? swing : -swing)
  const level = MARKS.find((mark) => loss >= mark.from)
  return { best, bestScore, afterScore, own: false, loss, mark: level?.mark ?? "", name: level?.name ?? "" }
}

// ---- PGN ----

const SEVEN_TAGS = ["Event", "Site", "Date", "Round", "White", "Black", "Result"]
const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
const LINE_LENGTH = 79

// A tag's value on one line. PGN escapes a quote and a backslash with a
// backslash, but chess.js, which reads the game back, takes no escapes: a
// quote becomes an apostrophe and a backslash a slash, which both read alike.
function tagValue(value) {
  return String(value).replace(/\s+/g, " ").replace(/\\/g, "/").replace(/"/g, "'")
}

// A comment cannot hold its closing brace; a bracket stands in for it.
function commentText(text) {
  return text.replace(/[{}]/g, (brace) => (brace === "{" ? "(" : ")")).replace(/\s+/g, " ").trim()
}

function wrap(tokens) {
  const lines = []
  let line = ""
  for (const token of tokens.join(" ").split(" ")) {
    if (line && line.length + 1 + token.length > LINE_LENGTH) {
      lines.push(line)
      line = token
    } else {
      line = line ? `${line} ${token}` : token
    }
  }
  if (line) lines.push(line)
  return lines.join("\n")
}

// The game as PGN: the tags (the seven first, then the others whose names are
// PGN symbols), the moves with their marks (?!, ?, ??) and comments, and the
// result. moves: [{ san, mark, comments: [text] }].
export function writePgn({ headers, startFen, moves, result }) {
  const tags = { ...headers, Result: result }
  delete tags.SetUp
  delete tags.FEN
  if (startFen !== START_FEN) Object.assign(tags, { SetUp: "1", FEN: startFen })
  const names = [
    ...SEVEN_TAGS.filter((name) => name in tags),
    ...Object.keys(tags).filter((name) => !SEVEN_TAGS.includes(name) && /^[A-Za-z0-9_]+$/.test(name)),
  ]
  const tagLines = names.map((name) => `[${name} "${tagValue(tags[name])}"]`)

  const [, side, , , , fullMove] = startFen.split(" ")
  let number = Number(fullMove)
  let white = side === "w"
  let needNumber = true // Black's move after a comment, or first, is numbered "n..."
  const tokens = []
  for (const move of moves) {
    if (white) tokens.push(`${number}.`)
    else if (needNumber) tokens.push(`${number}...`)
    tokens.push(`${move.san}${move.mark ?? ""}`)
    // chess.js reads one comment after a move, so a move's comments are joined.
    const comment = (move.comments ?? []).map(commentText).filter(Boolean).join(" / ")
    if (comment) tokens.push(`{${comment}}`)
    needNumber = comment !== ""
    if (!white) number++
    white = !white
  }
  tokens.push(result)
  return `${tagLines.join("\n")}\n\n${wrap(tokens)}\n`
}
