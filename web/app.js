// The page: a board to play VORN on. chess.js keeps the game and knows the
// rules and the notation; cm-chessboard draws the board and takes the moves;
// the engine runs in a worker and hears nothing but UCI lines.
import { Chess } from "./vendor/chess.js/chess.js"
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js"
import { MARKER_TYPE, Markers } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js"
import {
  PROMOTION_DIALOG_RESULT_TYPE,
  PromotionDialog,
} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js"

const START_FEN = new Chess().fen()
// The engine answers a go only when the word has arguments; it searches to its
// own fixed depth whatever they say.
const GO_LINE = "go depth 8"
// Scores at or beyond this many centipawns are mates: 15000 less 15 for each
// ply to the mate.
const MATE_SCORE = 15000
const MATE_PLY_PENALTY = 15
const MATE_THRESHOLD = 14000

const $ = (id) => document.getElementById(id)

let g_game = new Chess()
let g_start_fen = START_FEN
let g_human = "w"
let g_engine = null
let g_engine_ready = false
// One entry per go sent and not yet answered. The engine cannot be stopped, so
// a take back or a new game during a search only marks its answer as stale.
let g_searches = []
// The info line of the search now being answered.
let g_info = null
let g_promotion_pending = false
// Set when the engine could not follow the game it was sent (it would have
// exited as a console program); it is not asked again until the game changes.
let g_refused = false
// Resolves when the board has finished showing the last position. The board
// takes no input while a move slides into place, so the engine's move, which
// gives the turn back to the player, waits for it.
let g_board_settled = Promise.resolve()

const g_board = new Chessboard($("board"), {
  position: START_FEN,
  assetsUrl: "vendor/cm-chessboard/assets/",
  style: { cssClass: "default", borderType: "frame", animationDuration: 200 },
  extensions: [{ class: Markers, props: { autoMarkers: null } }, { class: PromotionDialog }],
})

// ---- the engine ----

function startEngine() {
  g_engine = new Worker("engine/worker.js")
  g_engine_ready = false
  g_searches = []
  g_engine.onmessage = (event) => onEngineLine(event.data)
  g_engine.onerror = () => showStatus("VORN could not be loaded in this browser.")
  sendToEngine("uci")
  sendToEngine("isready")
}

function sendToEngine(line) {
  g_engine.postMessage(line)
}

// A position line with the whole game from its first position, so that the
// engine sees the recent history it looks at for repetitions.
function positionLine() {
  const moves = g_game.history({ verbose: true }).map((move) => move.lan)
  const start = g_start_fen === START_FEN ? "startpos" : `fen ${g_start_fen}`
  return moves.length === 0 ? `position ${start}` : `position ${start} moves ${moves.join(" ")}`
}

function onEngineLine(data) {
  if (data.ended) {
    // A fresh engine takes over for the next game or the position after a
    // take back.
    g_engine.terminate()
    g_refused = true
    startEngine()
    refresh()
    return
  }
  if (data === "readyok") {
    g_engine_ready = true
    refresh()
    askEngineIfItsTurn()
    return
  }
  const info = data.match(/^info depth (\d+) score cp (-?\d+) pv (\S+)$/)
  if (info) {
    g_info = { depth: Number(info[1]), score: Number(info[2]) }
    return
  }
  const best = data.match(/^bestmove (\S+)/)
  if (best) {
    const search = g_searches[0]
    const info = g_info
    g_info = null
    g_board_settled.then(() => {
      g_searches = g_searches.filter((other) => other !== search)
      if (search.current && best[1] !== "0000") playEngineMove(best[1], info)
      refresh()
    })
  }
}

function askEngineIfItsTurn() {
  if (!g_engine_ready || g_refused || g_game.isGameOver() || g_game.turn() === g_human || searchInProgress()) return
  sendToEngine(positionLine())
  sendToEngine(GO_LINE)
  g_searches.push({ current: true })
  refresh()
}

function searchInProgress() {
  return g_searches.some((search) => search.current)
}

function forgetSearches() {
  for (const search of g_searches) search.current = false
}

function playEngineMove(uci, info) {
  g_game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] })
  showPosition(true)
  if (info) showEngineInfo(info)
}

// The score as the engine gives it, from its own side, in pawns; a mate score
// counts the moves to the mate.
function describeScore(score) {
  if (Math.abs(score) >= MATE_THRESHOLD) {
    const moves = Math.ceil((MATE_SCORE - Math.abs(score)) / MATE_PLY_PENALTY / 2)
    return score > 0 ? `mates in ${moves}` : `is mated in ${moves}`
  }
  const pawns = (score / 100).toFixed(2)
  return score > 0 ? `+${pawns}` : pawns
}

function showEngineInfo(info) {
  const element = $("engine-info")
  element.dataset.depth = info.depth
  element.dataset.score = info.score
  element.textContent = `depth ${info.depth}, score ${describeScore(info.score)} (for VORN)`
}

function showPosition(animated) {
  g_board_settled = g_board.setPosition(g_game.fen(), animated)
}

// ---- the player's moves ----

function colorOf(side) {
  return side === "w" ? COLOR.white : COLOR.black
}

function onMoveInput(event) {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      const moves = g_game.moves({ square: event.squareFrom, verbose: true })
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
        if (!g_promotion_pending) afterPlayerMove()
      }
      return undefined
    default:
      return undefined
  }
}

// True when the move is legal. A pawn reaching the last rank waits for the
// player's choice of piece.
function takePlayerMove(from, to) {
  const move = g_game.moves({ square: from, verbose: true }).find((candidate) => candidate.to === to)
  if (!move) return false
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
  // Castling, en passant and promotion change more than the dragged piece.
  showPosition(true)
  refresh()
  askEngineIfItsTurn()
}

// ---- the game ----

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

function startGame(fen) {
  forgetSearches()
  g_game = new Chess(fen)
  g_start_fen = fen
  g_human = $("play-as").value
  g_refused = false
  g_board.disableMoveInput()
  g_game.setHeader("White", g_human === "w" ? "Player" : "VORN")
  g_game.setHeader("Black", g_human === "b" ? "Player" : "VORN")
  g_game.setHeader("Date", new Date().toISOString().slice(0, 10).replaceAll("-", "."))
  g_info = null
  $("engine-info").textContent = "No search yet."
  delete $("engine-info").dataset.depth
  delete $("engine-info").dataset.score
  g_board.setOrientation(colorOf(g_human))
  showPosition(false)
  refresh()
  askEngineIfItsTurn()
}

// Takes back the player's last move, and the engine's reply to it if there
// was one, so that it is the player's turn again.
function takeBack() {
  if (g_game.history().length === 0) return
  forgetSearches()
  g_refused = false
  g_game.undo()
  if (g_game.turn() !== g_human && g_game.history().length > 0) g_game.undo()
  showPosition(true)
  refresh()
  askEngineIfItsTurn()
}

function showStatus(text) {
  $("status").textContent = text
}

function renderMoves() {
  const list = $("moves")
  list.replaceChildren()
  const firstMoveNumber = Number(g_start_fen.split(" ")[5])
  list.start = firstMoveNumber
  let sans = g_game.history()
  // A game that starts with Black to move shows White's first move as "...".
  if (g_start_fen.split(" ")[1] === "b") sans = ["...", ...sans]
  for (let index = 0; index < sans.length; index += 2) {
    const item = document.createElement("li")
    for (const san of sans.slice(index, index + 2)) {
      const span = document.createElement("span")
      span.textContent = san
      item.append(span)
    }
    list.append(item)
  }
  list.scrollTop = list.scrollHeight
}

// The squares of the last move, so that the player sees what the engine played.
function markLastMove() {
  g_board.removeMarkers(MARKER_TYPE.square)
  const last = g_game.history({ verbose: true }).at(-1)
  if (!last) return
  g_board.addMarker(MARKER_TYPE.square, last.from)
  g_board.addMarker(MARKER_TYPE.square, last.to)
}

function refresh() {
  renderMoves()
  markLastMove()
  const end = gameEnd()
  const thinking = searchInProgress()
  $("thinking").hidden = !thinking
  $("result").hidden = end === null
  g_game.setHeader("Result", end ? end.result : "*")
  if (end) $("result").textContent = `${end.text} ${end.result.replaceAll("1/2", "½")}`
  if (!g_engine_ready) showStatus("Loading the engine…")
  else if (end) showStatus("Game over.")
  else if (g_refused) showStatus("VORN could not follow this game. Take back, set another position or start a new game.")
  else if (thinking) showStatus("VORN's move.")
  else showStatus(g_game.inCheck() ? "Your move. You are in check." : "Your move.")
  const playersTurn = !end && !thinking && !g_promotion_pending && g_game.turn() === g_human
  if (!playersTurn) g_board.disableMoveInput()
  else if (!g_board.isMoveInputEnabled()) g_board.enableMoveInput(onMoveInput, colorOf(g_human))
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
$("copy-fen").addEventListener("click", () => exportText(g_game.fen()))

startGame(START_FEN)
startEngine()
