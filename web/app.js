// The page: a board to play VORN on, to look back over a game and to ask VORN
// why. chess.js keeps the game and knows the rules and the notation;
// cm-chessboard draws the board and takes the moves; the engine runs in a
// worker, which takes UCI lines and requests to search and explain a position.
import { Chess } from "./vendor/chess.js/chess.js"
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js"
import { ARROW_TYPE, Arrows } from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js"
import { MARKER_TYPE, Markers } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js"
import {
  PROMOTION_DIALOG_RESULT_TYPE,
  PromotionDialog,
} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js"
import { MARKS, REVIEW_CAP, describeScore, formatScore, judgeMove, whiteScore, writePgn } from "./review.js"
import { drawScoreGraph } from "./score_graph.js"
import { showExplanation } from "./why_panel.js"

const START_FEN = new Chess().fen()
// A pasted PGN longer than this is refused before it is read: a game with
// all its comments rarely reaches 100 kB, and reading megabytes holds the page.
const MAX_PGN_CHARS = 1_000_000

const $ = (id) => document.getElementById(id)

// ---- the state of the page ----

let g_game = new Chess() // the game: its moves and its headers
let g_moves = [] // the game's moves, verbose, as chess.js lists them
let g_start_fen = START_FEN
let g_human = "w"
// The ply whose position the board shows: 0 for the game's first position,
// g_moves.length for the last.
let g_shown = 0
// By ply: VORN's explanation of the position at that ply, where it made one.
let g_explanations = []
// By ply: the comment of a pasted game on the position at that ply.
let g_comments = []
// The result a pasted game came with, while the game is the pasted one.
let g_pasted = null
// Counts the changes that take moves out of the game (a new game, a take back,
// a move from an earlier position, a pasted game). An answer to a request made
// before such a change is about another game and is dropped.
let g_version = 0
let g_promotion_pending = false
// Resolves when the board has finished showing the last position. The board
// takes no input while a move slides into place, so the engine's move, which
// gives the turn back to the player, waits for it.
let g_board_settled = Promise.resolve()
let g_input_color = null

// ---- the engine ----

let g_engine = null
let g_engine_ready = false
// Set when the engine could not follow the game it was sent (it would have
// exited as a console program); it is not asked again until the game changes.
let g_refused = false
// The requests sent and not yet answered, by id. The engine cannot be stopped
// in a search: a request whose answer is no longer wanted is dropped on arrival.
const g_requests = new Map()
let g_next_request = 1
// VORN's search for its move, the Explain button's search and the review, each
// while it runs.
let g_search = null
let g_explaining = null
let g_review = null
let g_review_message = ""

const g_board = new Chessboard($("board"), {
  position: START_FEN,
  assetsUrl: "vendor/cm-chessboard/assets/",
  style: { cssClass: "default", borderType: "frame", animationDuration: 200 },
  extensions: [{ class: Markers, props: { autoMarkers: null } }, { class: PromotionDialog }, { class: Arrows }],
})

function startEngine() {
  g_engine = new Worker("engine/worker.js")
  g_engine_ready = false
  g_engine.onmessage = (event) => onEngineMessage(event.data)
  g_engine.onerror = () => showStatus("VORN could not be loaded in this browser.")
  g_engine.postMessage("uci")
  g_engine.postMessage("isready")
}

// Ends the engine where it stands, in a search or not, and fails every request
// it still had; a fresh engine takes over.
function restartEngine(reason) {
  g_engine.terminate()
  const failed = [...g_requests.values()]
  g_requests.clear()
  g_search = null
  g_explaining = null
  for (const request of failed) request.reject(new Error(reason))
  startEngine()
}

function onEngineMessage(data) {
  if (data.ended) {
    g_refused = true
    restartEngine("VORN could not follow this game.")
    refresh()
    return
  }
  if (data.id !== undefined) {
    const request = g_requests.get(data.id)
    g_requests.delete(data.id)
    request?.resolve(JSON.parse(data.explanation))
    return
  }
  if (data === "readyok") {
    g_engine_ready = true
    refresh()
    askEngineIfItsTurn()
  }
}

// The arguments of a position command for the game up to a ply, from its
// first position, so that the engine sees the recent history it looks at for
// repetitions.
function positionArguments(ply) {
  const start = g_start_fen === START_FEN ? "startpos" : `fen ${g_start_fen}`
  const lans = g_moves.slice(0, ply).map((move) => move.lan)
  return lans.length === 0 ? start : `${start} moves ${lans.join(" ")}`
}

// VORN's search and explanation of the position at a ply: the explanation,
// or null when the engine found no new position to search.
function explainPly(ply) {
  const id = g_next_request++
  return new Promise((resolve, reject) => {
    g_requests.set(id, { resolve, reject })
    g_engine.postMessage({ explain: positionArguments(ply), id })
  })
}

function askEngineIfItsTurn() {
  const current = g_search !== null && g_search.version === g_version
  if (!g_engine_ready || g_refused || g_review || current || gameEnd() || liveTurn() === g_human) return
  const search = { version: g_version, ply: g_moves.length }
  g_search = search
  // The engine is deterministic: a position already explained (by the Explain
  // button or a review) gets the same answer again, so it is not searched twice.
  const known = g_explanations[search.ply]
  const answer = known ? Promise.resolve(known) : explainPly(search.ply)
  answer
    .then(async (explanation) => {
      await g_board_settled
      if (g_search !== search) return
      g_search = null
      if (explanation === null) g_refused = true
      else {
        g_explanations[search.ply] = explanation
        if (explanation.search.bestmove !== "0000") playEngineMove(explanation)
      }
      refresh()
    })
    .catch(() => {})
  refresh()
}

function playEngineMove(explanation) {
  const uci = explanation.search.bestmove
  const followed = g_shown === g_moves.length
  g_game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] })
  syncMoves()
  if (followed) {
    g_shown = g_moves.length
    showPosition(true)
  }
  const element = $("engine-info")
  element.dataset.depth = explanation.search.depth
  element.dataset.score = explanation.search.score_for_side_to_move
  const { depth, score_for_side_to_move: score } = explanation.search
  element.textContent = `depth ${depth}, score ${describeScore(score)} (for VORN)`
}

// ---- the game ----

function syncMoves() {
  g_moves = g_game.history({ verbose: true })
}

function fenAt(ply) {
  return ply === 0 ? g_start_fen : g_moves[ply - 1].after
}

function liveTurn() {
  return g_game.turn()
}

function gameEnd() {
  if (g_game.isCheckmate()) {
    return g_game.turn() === "w"
      ? { text: "Checkmate. Black wins.", result: "0-1" }
      : { text: "Checkmate. White wins.", result: "1-0" }
  }
  if (g_game.isStalemate()) return { text: "Stalemate. Draw.", result: "1/2-1/2" }
  if (g_game.isThreefoldRepetition()) return { text: "Threefold repetition. Draw.", result: "1/2-1/2" }
  if (g_game.isInsufficientMaterial()) return { text: "Insufficient material. Draw.", result: "1/2-1/2" }
  if (g_game.isDrawByFiftyMoves()) return { text: "Fifty moves without a capture or a pawn move. Draw.", result: "1/2-1/2" }
  return null
}

// A move as the move list names it: "12. Nf3" or "12... Nc6".
function moveLabel(index) {
  const move = g_moves[index]
  const [, side, , , , fullMove] = move.before.split(" ")
  return `${fullMove}${side === "w" ? "." : "..."} ${move.san}`
}

function sanIn(fen, lan) {
  try {
    return new Chess(fen).move({ from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] }).san
  } catch {
    return lan
  }
}

// Every change that takes moves out of the game goes through here.
function gameReplaced() {
  g_version++
  g_search = null
  g_explaining = null
  g_refused = false
  syncMoves()
}

function startGame(fen) {
  cancelReview()
  g_review_message = ""
  g_game = new Chess(fen)
  g_start_fen = fen
  g_human = $("play-as").value
  g_game.setHeader("White", g_human === "w" ? "Player" : "VORN")
  g_game.setHeader("Black", g_human === "b" ? "Player" : "VORN")
  g_game.setHeader("Date", new Date().toISOString().slice(0, 10).replaceAll("-", "."))
  g_explanations = []
  g_comments = []
  gameReplaced()
  g_shown = 0
  $("engine-info").textContent = "No search yet."
  delete $("engine-info").dataset.depth
  delete $("engine-info").dataset.score
  g_board.setOrientation(colorOf(g_human))
  showPosition(false)
  refresh()
  askEngineIfItsTurn()
}

// Takes the game back to the position at a ply, dropping every move after it.
function cutGameAt(ply) {
  while (g_game.history().length > ply) g_game.undo()
  g_explanations.length = Math.min(g_explanations.length, ply + 1)
  g_comments.length = Math.min(g_comments.length, ply + 1)
  gameReplaced()
}

// Takes back the player's last move, and the engine's reply to it if there
// was one, so that it is the player's turn again.
function takeBack() {
  if (g_moves.length === 0) return
  cancelReview()
  let ply = g_moves.length - 1
  if (ply > 0 && g_moves[ply - 1].color === g_human && g_moves[ply].color !== g_human) ply--
  cutGameAt(ply)
  g_shown = ply
  showPosition(true)
  refresh()
  askEngineIfItsTurn()
}

// ---- the player's moves ----

function colorOf(side) {
  return side === "w" ? COLOR.white : COLOR.black
}

function onMoveInput(event) {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      const moves = new Chess(fenAt(g_shown)).moves({ square: event.squareFrom, verbose: true })
      g_board.removeLegalMovesMarkers()
      g_board.addLegalMovesMarkers(moves)
      return moves.length > 0
    }
    case INPUT_EVENT_TYPE.validateMoveInput:
      return takePlayerMove(event.squareFrom, event.squareTo)
    case INPUT_EVENT_TYPE.moveInputCanceled:
      g_board.removeLegalMovesMarkers()
      return undefined
    case INPUT_EVENT_TYPE.moveInputFinished:
      g_board.removeLegalMovesMarkers()
      if (event.legalMove) {
        g_board.disableMoveInput()
        g_input_color = null
        if (!g_promotion_pending) afterPlayerMove()
      }
      return undefined
    default:
      return undefined
  }
}

// A move from an earlier position replaces the rest of the game, after the
// player says so.
function mayCutHere(moveText) {
  const later = g_moves.length - g_shown
  if (later === 0) return true
  const moves = later === 1 ? "later move" : `${later} later moves`
  const cut = window.confirm(`Play ${moveText} here? The ${moves} of the game will be dropped.`)
  if (cut) cutGameAt(g_shown)
  return cut
}

// True when the move is legal and taken. A pawn reaching the last rank waits
// for the player's choice of piece.
function takePlayerMove(from, to) {
  const move = new Chess(fenAt(g_shown)).moves({ square: from, verbose: true }).find((candidate) => candidate.to === to)
  if (!move || !mayCutHere(move.promotion ? `${from}-${to}` : move.san)) return false
  if (move.promotion) {
    g_promotion_pending = true
    g_board.showPromotionDialog(to, colorOf(g_human), (result) => {
      g_promotion_pending = false
      if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
        g_game.move({ from, to, promotion: result.piece.charAt(1) })
        afterPlayerMove()
      } else {
        showPosition(true)
        refresh()
      }
    })
    return true
  }
  g_game.move({ from, to })
  return true
}

function afterPlayerMove() {
  syncMoves()
  g_shown = g_moves.length
  // Castling, en passant and promotion change more than the dragged piece.
  showPosition(true)
  refresh()
  askEngineIfItsTurn()
}

// ---- browsing ----

function showPosition(animated) {
  g_board_settled = g_board.setPosition(fenAt(g_shown), animated)
}

function showPly(ply) {
  const target = Math.max(0, Math.min(g_moves.length, ply))
  if (target === g_shown) return
  endPreview()
  const step = Math.abs(target - g_shown) === 1
  g_shown = target
  showPosition(step)
  refresh()
}

// ---- asking why ----

function explainShown() {
  const ply = g_shown
  if (g_explanations[ply] || g_explaining || g_review) return
  const request = { version: g_version, ply }
  g_explaining = request
  explainPly(ply)
    .then((explanation) => {
      if (g_explaining !== request) return
      g_explaining = null
      if (explanation === null) g_refused = true
      else g_explanations[ply] = explanation
      refresh()
    })
    .catch(() => {})
  refresh()
}

// The root move under the pointer or the focus, drawn as an arrow on the
// position it was searched in.
let g_preview = null

function previewMove(ply, lan) {
  g_preview = { ply, lan }
  g_board.removeArrows()
  const draw = () => {
    if (g_preview?.lan !== lan || g_preview.ply !== ply) return
    g_board.addArrow(ARROW_TYPE.info, lan.slice(0, 2), lan.slice(2, 4))
  }
  if (ply === g_shown) draw()
  else g_board.setPosition(fenAt(ply), false).then(draw)
}

function endPreview() {
  if (!g_preview) return
  const elsewhere = g_preview.ply !== g_shown
  g_preview = null
  g_board.removeArrows()
  if (elsewhere) showPosition(false)
}

// The panel shows VORN's search of the position on the board where it made
// one, else its search of the position before, which is why VORN played the
// move that led here.
let g_panel_shown = null

function renderWhy() {
  const panel = $("why")
  let ply = g_shown
  let title = g_shown === 0 ? "VORN's search of the first position" : `VORN's search after ${moveLabel(g_shown - 1)}`
  if (!g_explanations[ply] && ply > 0 && g_explanations[ply - 1]) {
    ply--
    const played = g_moves[ply]
    title =
      g_explanations[ply].search.bestmove === played.lan
        ? `Why VORN played ${moveLabel(ply)}`
        : `VORN's search before ${moveLabel(ply)}`
  }
  const explanation = g_explanations[ply]
  $("explain").disabled = Boolean(g_explanations[g_shown] || g_explaining || g_review) || !g_engine_ready
  $("explain").textContent = g_explaining ? "Explaining…" : "Explain"
  if (!explanation) {
    if (g_panel_shown !== null) panel.replaceChildren()
    g_panel_shown = null
    $("why-empty").hidden = false
    return
  }
  $("why-empty").hidden = true
  if (g_panel_shown?.explanation === explanation && g_panel_shown.title === title) return
  g_panel_shown = { explanation, title }
  panel.dataset.ply = ply
  const fen = fenAt(ply)
  showExplanation(panel, explanation, {
    title,
    sanOf: (lan) => sanIn(fen, lan),
    onPreview: (lan) => previewMove(ply, lan),
    onPreviewEnd: endPreview,
  })
}

// ---- review ----

function reviewRules() {
  const levels = [...MARKS].reverse().map((mark) => `${mark.mark} ${mark.name} from ${(mark.from / 100).toFixed(2)}`)
  return (
    "VORN searches every position of the game in turn. A move that VORN would not have played loses its score for " +
    "its own choice less its score after the move played, for the side that moved, in pawns (scores capped at " +
    `${REVIEW_CAP / 100}, a mate counting as ${REVIEW_CAP / 100}): ${levels.join(", ")}.`
  )
}

// VORN's judgement of the move at an index, where both positions around it
// were searched.
function judgement(index) {
  const before = g_explanations[index]
  const after = g_explanations[index + 1]
  return before && after ? judgeMove(before, after, g_moves[index].lan) : null
}

function reviewError(text) {
  $("review-error").textContent = text
  $("review-error").hidden = text === ""
}

// A pasted PGN, read into a game; throws an Error with the message for the
// player when it is not a game the page can take.
function readPgn(text) {
  if (text.length > MAX_PGN_CHARS) {
    const size = text.length >= 1e6 ? `${(text.length / 1e6).toFixed(1)} MB` : `${Math.round(text.length / 1e3)} kB`
    throw new Error(`This text is ${size} long; the page reads a PGN of up to 1 MB.`)
  }
  if (text.trim() === "") throw new Error("Paste a game in PGN first.")
  const game = new Chess()
  try {
    game.loadPgn(text)
  } catch (error) {
    throw new Error(`This is not a game the page can read: ${String(error.message).slice(0, 200)}`)
  }
  if (game.history().length === 0) throw new Error("This PGN has no moves to review.")
  return game
}

function takePastedGame(game) {
  cancelReview()
  g_game = game
  syncMoves()
  g_start_fen = g_moves[0].before
  const comments = new Map(game.getComments().map(({ fen, comment }) => [fen, comment]))
  g_comments = [g_start_fen, ...g_moves.map((move) => move.after)].map((fen) => comments.get(fen))
  g_explanations = []
  gameReplaced()
  g_pasted = { version: g_version, plies: g_moves.length, result: game.getHeaders().Result || "*" }
  // The player takes over the side to move, so that VORN does not answer
  // until asked by a move.
  g_human = game.turn()
  $("play-as").value = g_human
  g_shown = g_moves.length
  showPosition(false)
  $("engine-info").textContent = "No search yet."
}

async function reviewGame() {
  reviewError("")
  g_review_message = ""
  if (g_moves.length === 0) {
    reviewError("There are no moves to review.")
    return
  }
  g_search = null
  const review = { cancelled: false, done: 0, total: g_moves.length + 1, searched: 0, searchMs: 0 }
  g_review = review
  const started = performance.now()
  refresh()
  try {
    for (let ply = 0; ply < review.total; ply++) {
      if (!g_explanations[ply]) {
        const before = performance.now()
        const explanation = await explainPly(ply)
        if (review.cancelled) return
        if (explanation === null) throw new Error("VORN could not follow this game.")
        g_explanations[ply] = explanation
        review.searched++
        review.searchMs += performance.now() - before
      }
      review.done = ply + 1
      refresh()
    }
    const seconds = ((performance.now() - started) / 1000).toFixed(1)
    g_review_message = `Reviewed ${review.total} positions in ${seconds} s.`
    $("review-progress-box").dataset.ms = Math.round(performance.now() - started)
  } catch (error) {
    if (!review.cancelled) reviewError(error.message)
  } finally {
    if (g_review === review) g_review = null
    refresh()
    askEngineIfItsTurn()
  }
}

function cancelReview() {
  const review = g_review
  if (!review) return
  review.cancelled = true
  g_review = null
  g_review_message = `Review cancelled after ${review.done} of ${review.total} positions.`
  restartEngine("review cancelled")
}

function renderReview() {
  const running = g_review !== null
  $("review-cancel").hidden = !running
  $("review-pgn").disabled = running
  $("review-game").disabled = running
  $("review-progress-box").hidden = !running
  if (running) {
    const { done, total, searched, searchMs } = g_review
    $("review-progress").max = total
    $("review-progress").value = done
    const left = searched > 0 ? `, about ${Math.ceil(((total - done) * searchMs) / searched / 1000)} s left` : ""
    $("review-status").textContent = `${done} of ${total} positions${left}`
  }
  const counts = { w: new Map(), b: new Map() }
  g_moves.forEach((move, index) => {
    const judged = judgement(index)
    if (judged?.name) counts[move.color].set(judged.name, (counts[move.color].get(judged.name) ?? 0) + 1)
  })
  const side = (color) =>
    [...MARKS].reverse().map((mark) => {
      const count = counts[color].get(mark.name) ?? 0
      return `${count} ${count === 1 ? mark.name : mark.plural}`
    })
  const judgedAny = g_moves.some((_, index) => judgement(index) !== null)
  $("review-summary").textContent = [
    running ? "" : g_review_message,
    judgedAny ? `White: ${side("w").join(", ")}. Black: ${side("b").join(", ")}.` : "",
  ]
    .filter(Boolean)
    .join(" ")
}

// VORN's words on a move for the reviewed PGN.
function vornComment(index) {
  const judged = judgement(index)
  if (!judged) return ""
  const fen = g_moves[index].before
  if (judged.own) return `VORN ${formatScore(judged.bestScore)}, its own choice`
  const name = judged.name ? ` (${judged.name})` : ""
  const lost = judged.loss > 0 ? `, ${(judged.loss / 100).toFixed(2)} better${name}` : ""
  const choice = `${sanIn(fen, judged.best)}, ${formatScore(judged.bestScore)}`
  return `VORN ${formatScore(judged.afterScore)}; it would play ${choice}${lost}`
}

function reviewedPgn() {
  return writePgn({
    headers: { ...g_game.getHeaders(), Annotator: "VORN" },
    startFen: g_start_fen,
    moves: g_moves.map((move, index) => ({
      san: move.san,
      mark: judgement(index)?.mark ?? "",
      comments: [g_comments[index + 1] ?? "", vornComment(index)],
    })),
    result: g_game.getHeaders().Result || "*",
  })
}

// ---- drawing the page ----

function showStatus(text) {
  $("status").textContent = text
}

function renderMoves() {
  const list = $("moves")
  list.replaceChildren()
  const firstMoveNumber = Number(g_start_fen.split(" ")[5])
  list.start = firstMoveNumber
  const entries = g_moves.map((move, index) => ({ san: move.san, ply: index + 1 }))
  // A game that starts with Black to move shows White's first move as "...".
  if (g_start_fen.split(" ")[1] === "b") entries.unshift({ san: "...", ply: null })
  let current = null
  for (let index = 0; index < entries.length; index += 2) {
    const item = document.createElement("li")
    for (const { san, ply } of entries.slice(index, index + 2)) {
      const span = document.createElement("span")
      span.textContent = san
      if (ply !== null) {
        span.dataset.ply = ply
        span.className = "move"
        const judged = judgement(ply - 1)
        if (judged) Object.assign(span.dataset, { best: judged.best, loss: judged.loss, mark: judged.mark })
        if (judged?.mark) {
          const mark = document.createElement("b")
          mark.className = `mark mark-${judged.name}`
          mark.textContent = judged.mark
          mark.title = `${judged.name}: ${(judged.loss / 100).toFixed(2)} lost`
          span.append(mark)
        }
        span.addEventListener("click", () => showPly(ply))
        if (ply === g_shown) {
          span.classList.add("current")
          span.setAttribute("aria-current", "true")
          current = span
        }
      }
      item.append(span)
    }
    list.append(item)
  }
  if (current) current.scrollIntoView({ block: "nearest" })
  else if (g_shown === 0) list.scrollTop = 0
}

function renderGraph() {
  const points = []
  g_explanations.forEach((explanation, ply) => {
    if (!explanation || ply > g_moves.length) return
    points.push({ ply, score: whiteScore(explanation), label: ply === 0 ? "Start" : moveLabel(ply - 1) })
  })
  $("graph-empty").hidden = points.length > 0
  drawScoreGraph($("graph"), { points, plies: g_moves.length, shown: g_shown, onPick: showPly })
}

// The squares of the move that led to the position shown.
function markLastMove() {
  g_board.removeMarkers(MARKER_TYPE.square)
  const last = g_moves[g_shown - 1]
  if (!last) return
  g_board.addMarker(MARKER_TYPE.square, last.from)
  g_board.addMarker(MARKER_TYPE.square, last.to)
}

// VORN's judgement of the move that led to the position shown, where both
// positions around it were searched.
function renderVerdict() {
  const index = g_shown - 1
  const judged = index >= 0 ? judgement(index) : null
  $("verdict").hidden = !judged
  if (!judged) return
  const move = g_moves[index]
  if (judged.own) {
    $("verdict").textContent = `${moveLabel(index)}: VORN's own choice, ${formatScore(judged.bestScore)}.`
    return
  }
  const kind = judged.name ? `${judged.name}, ` : ""
  const choice = `${sanIn(move.before, judged.best)} (${formatScore(judged.bestScore)})`
  $("verdict").textContent =
    `${moveLabel(index)}${judged.mark}: ${kind}${(judged.loss / 100).toFixed(2)} lost. VORN would play ${choice}; ` +
    `after ${move.san} it scores ${formatScore(judged.afterScore)}.`
}

// The headers and comments of a pasted game are its author's text: shown as
// text, never read as HTML.
function renderGameText() {
  const headers = g_game.getHeaders()
  const known = (value) => value && value !== "?" && value !== "????.??.??"
  const parts = ["White", "Black", "Event", "Site", "Date", "Round"]
    .filter((name) => known(headers[name]))
    .map((name) => `${name}: ${headers[name]}`)
  $("game-info").textContent = parts.join(" · ")
  const comment = g_comments[g_shown]
  $("comment").hidden = !comment
  $("comment").textContent = comment ?? ""
}

function renderBrowse() {
  const last = g_moves.length
  $("first").disabled = $("back").disabled = g_shown === 0
  $("forward").disabled = $("last").disabled = g_shown === last
  const of = g_shown === last ? "" : ` (${g_shown} of ${last})`
  $("ply-label").textContent = g_shown === 0 ? `Start (${last} moves)` : `${moveLabel(g_shown - 1)}${of}`
}

function refresh() {
  syncInput()
  renderMoves()
  markLastMove()
  renderBrowse()
  renderWhy()
  renderGraph()
  renderReview()
  renderGameText()
  renderVerdict()
  const end = gameEnd()
  const thinking = g_search !== null && g_search.version === g_version
  $("thinking").hidden = !thinking
  $("result").hidden = end === null
  // A pasted game keeps its result (a resignation, say) while it is not played on.
  const pasted = g_pasted?.version === g_version && g_pasted.plies === g_moves.length
  g_game.setHeader("Result", end ? end.result : pasted ? g_pasted.result : "*")
  if (end) $("result").textContent = `${end.text} ${end.result.replaceAll("1/2", "½")}`
  if (!g_engine_ready) showStatus("Loading the engine…")
  else if (g_review) showStatus("VORN is reviewing the game.")
  else if (end) showStatus("Game over.")
  else if (g_refused) {
    showStatus("VORN could not follow this game. Take back, set another position or start a new game.")
  }
  else if (thinking) showStatus("VORN's move.")
  else if (g_shown < g_moves.length) showStatus("Looking back. A move here replaces the rest of the game.")
  else showStatus(g_game.inCheck() ? "Your move. You are in check." : "Your move.")
}

// The board takes the player's moves in the position shown when it is the
// player's turn there and nothing else is going on.
function syncInput() {
  const shown = new Chess(fenAt(g_shown))
  const atEnd = g_shown === g_moves.length
  const thinking = g_search !== null && g_search.version === g_version
  const busy = g_review || g_promotion_pending || (atEnd && (thinking || gameEnd()))
  const open = !busy && !shown.isGameOver() && shown.turn() === g_human
  const color = open ? colorOf(g_human) : null
  if (color === g_input_color) return
  g_board.disableMoveInput()
  if (color) g_board.enableMoveInput(onMoveInput, color)
  g_input_color = color
}

function setPositionFromFen(text) {
  const fen = text.trim().replace(/\s+/g, " ")
  let checked
  try {
    checked = new Chess(fen).fen()
  } catch (error) {
    $("fen-error").textContent = `Not a position: ${error.message}`
    $("fen-error").hidden = false
    return
  }
  $("fen-error").hidden = true
  startGame(checked)
}

// Copies to the clipboard where the browser allows it; the text also stays in
// the box below the buttons, to select by hand.
function exportText(text) {
  $("export").value = text
  if (navigator.clipboard) navigator.clipboard.writeText(text).catch(() => $("export").select())
  else $("export").select()
}

$("new-game").addEventListener("click", () => startGame(START_FEN))
$("take-back").addEventListener("click", takeBack)
$("flip").addEventListener("click", () => {
  g_board.setOrientation(g_board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white, true)
})
$("fen-form").addEventListener("submit", (event) => {
  event.preventDefault()
  setPositionFromFen($("fen-input").value)
})
$("copy-pgn").addEventListener("click", () => exportText(g_game.pgn()))
$("copy-fen").addEventListener("click", () => exportText(fenAt(g_shown)))
$("copy-review-pgn").addEventListener("click", () => exportText(reviewedPgn()))
$("first").addEventListener("click", () => showPly(0))
$("back").addEventListener("click", () => showPly(g_shown - 1))
$("forward").addEventListener("click", () => showPly(g_shown + 1))
$("last").addEventListener("click", () => showPly(g_moves.length))
$("explain").addEventListener("click", explainShown)
$("review-game").addEventListener("click", reviewGame)
$("review-pgn").addEventListener("click", () => {
  let game
  try {
    game = readPgn($("pgn-input").value)
  } catch (error) {
    reviewError(error.message)
    return
  }
  takePastedGame(game)
  reviewGame()
})
$("review-cancel").addEventListener("click", () => {
  cancelReview()
  refresh()
})
document.addEventListener("keydown", (event) => {
  if (event.target.closest("input, textarea, select") || event.altKey || event.ctrlKey || event.metaKey) return
  const target = { ArrowLeft: g_shown - 1, ArrowRight: g_shown + 1, Home: 0, End: g_moves.length }[event.key]
  if (target === undefined) return
  event.preventDefault()
  showPly(target)
})

$("review-rules").textContent = reviewRules()
startGame(START_FEN)
startEngine()
