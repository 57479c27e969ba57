// How the page judges a game's moves from VORN's explanations, and the PGN it
// writes of a reviewed game, checked without a browser.
import assert from "node:assert/strict"
import { test } from "node:test"

import { Chess } from "chess.js"

import { formatScore, judgeMove, whiteScore, writePgn } from "../review.js"

// An explanation as the engine gives it, reduced to what a judgement reads:
// the side to move, VORN's choice and its score for the side to move.
function searched(side, bestmove, scoreForSideToMove) {
  return { side_to_move: side, search: { bestmove, score_for_side_to_move: scoreForSideToMove } }
}

test("a move's loss is VORN's choice less the position after the move, for the side that moved", () => {
  const cases = [
    // White to move: VORN's choice e2e4 scores +30 (White's side) ...
    { name: "VORN's own choice", before: searched("white", "e2e4", 30), after: searched("black", "x", -30), played: "e2e4", loss: 0, mark: "" },
    // ... after d2d4 it scores -19 for White: 30 - (-19) = 49.
    { name: "49 lost: no mark", before: searched("white", "e2e4", 30), after: searched("black", "x", 19), played: "d2d4", loss: 49, mark: "" },
    { name: "50 lost: inaccuracy", before: searched("white", "e2e4", 30), after: searched("black", "x", 20), played: "d2d4", loss: 50, mark: "?!" },
    { name: "99 lost: inaccuracy", before: searched("white", "e2e4", 30), after: searched("black", "x", 69), played: "d2d4", loss: 99, mark: "?!" },
    { name: "100 lost: mistake", before: searched("white", "e2e4", 30), after: searched("black", "x", 70), played: "d2d4", loss: 100, mark: "?" },
    { name: "299 lost: mistake", before: searched("white", "e2e4", 30), after: searched("black", "x", 269), played: "d2d4", loss: 299, mark: "?" },
    { name: "300 lost: blunder", before: searched("white", "e2e4", 30), after: searched("black", "x", 270), played: "d2d4", loss: 300, mark: "??" },
    // Black to move: VORN's choice scores -20 for White, the move played +80:
    // Black lost 100.
    { name: "Black's mistake", before: searched("black", "e7e5", 20), after: searched("white", "x", 80), played: "a7a6", loss: 100, mark: "?" },
    // The search after the move found more than the search before it did.
    { name: "a gain counts as nothing", before: searched("white", "e2e4", 30), after: searched("black", "x", -40), played: "d2d4", loss: 0, mark: "" },
    // A mate in two (15000 - 15 x 3) capped at 1000 against +9.00: 100.
    { name: "a mate given up for nine pawns", before: searched("white", "d1h5", 14955), after: searched("black", "x", -900), played: "a2a3", loss: 100, mark: "?" },
    { name: "twenty-five pawns to fifteen", before: searched("white", "d1h5", 2500), after: searched("black", "x", -1500), played: "a2a3", loss: 0, mark: "" },
    // From +0.50 to being mated (White's side -14970): 50 + 1000.
    { name: "walking into a mate", before: searched("white", "e1g1", 50), after: searched("black", "x", 14970), played: "g2g4", loss: 1050, mark: "??" },
  ]
  for (const { name, before, after, played, loss, mark } of cases) {
    const judged = judgeMove(before, after, played)
    assert.deepEqual({ loss: judged.loss, mark: judged.mark }, { loss, mark }, name)
    assert.equal(judged.best, before.search.bestmove, name)
    assert.equal(judged.own, played === before.search.bestmove, name)
  }
})

test("scores are shown from White's side, mates as moves to the mate", () => {
  assert.equal(whiteScore(searched("black", "e7e5", 25)), -25)
  assert.equal(whiteScore(searched("white", "0000", -15000)), -15000) // White is checkmated
  const cases = [
    [35, "+0.35"],
    [-120, "-1.20"],
    [0, "0.00"],
    [15000 - 15, "#1"], // mate on the first ply: one move
    [-(15000 - 15 * 4), "-#2"], // Black mates on the fourth ply: two moves
    [15000, "#0"], // mated on the board
  ]
  for (const [score, text] of cases) assert.equal(formatScore(score), text, String(score))
})

test("the reviewed game's PGN reads back in chess.js with its tags, moves and comments", () => {
  // A game that starts with Black to move, a hostile tag and comments with
  // braces: the PGN must still be one game with every move in place.
  const startFen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"
  const game = new Chess(startFen)
  const sans = ["e5", "Nf3", "Nc6", "Bb5", "a6"]
  for (const san of sans) game.move(san)
  const headers = {
    Event: 'A "quoted" \\ event',
    White: "<script>alert(1)</script>",
    Black: "two\nlines",
    "Bad Tag]": "dropped",
    Opening: "Ruy Lopez",
  }
  const moves = sans.map((san, index) => ({
    san,
    mark: ["", "?!", "", "??", "?"][index],
    comments: index === 1 ? ["a {nested} comment", "VORN +0.10; it would play d4, +0.35"] : [`VORN ${index}`],
  }))
  const pgn = writePgn({ headers, startFen, moves, result: "1-0" })
  assert.match(pgn, /^\[Event "A 'quoted' \/ event"\]$/m)
  const flat = pgn.replace(/\s+/g, " ")
  assert.match(flat, /1\.\.\. e5 \{VORN 0\} 2\. Nf3\?! \{a \(nested\) comment \/ VORN \+0\.10; it would play d4, \+0\.35\} 2\.\.\. Nc6/)
  assert.match(flat, /3\. Bb5\?\? \{VORN 3\} 3\.\.\. a6\? \{VORN 4\} 1-0 $/)
  assert.doesNotMatch(pgn, /Bad Tag/)
  for (const line of pgn.split("\n")) assert.ok(line.length <= 79, line)

  const read = new Chess()
  read.loadPgn(pgn)
  assert.deepEqual(read.history(), sans)
  const tags = read.getHeaders()
  assert.equal(tags.Event, "A 'quoted' / event")
  assert.equal(tags.White, "<script>alert(1)</script>")
  assert.equal(tags.Black, "two lines")
  assert.equal(tags.Opening, "Ruy Lopez")
  assert.equal(tags.FEN, startFen)
  assert.equal(tags.Result, "1-0")
  assert.equal(read.getComments().length, sans.length)
})

test("a game from the usual first position is written without a FEN tag", () => {
  const pgn = writePgn({
    headers: { White: "A", SetUp: "1", FEN: "stale" },
    startFen: new Chess().fen(),
    moves: [{ san: "e4", mark: "", comments: [] }],
    result: "*",
  })
  assert.equal(pgn, '[White "A"]\n[Result "*"]\n\n1. e4 *\n')
})
