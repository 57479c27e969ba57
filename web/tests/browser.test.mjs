// The page in a real browser (the system's headless Chromium), used as a person
// uses it: moves are clicked or dragged on the board, the buttons pressed. Every
// engine reply must be a legal move and the native engine's move, with its depth
// and score, for the same game; every explanation and review the native tool's
// (vorn explain --json). The test also reports the bytes the page loads and what
// a review costs against the native engine, and leaves screenshots in
// web/test-output/.
import assert from "node:assert/strict"
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs"
import { createServer } from "node:http"
import os from "node:os"
import path from "node:path"
import { after, before, describe, it } from "node:test"

import { Chess } from "chess.js"
import { chromium } from "playwright-core"

import { DIST, WEB, nativeExplain, nativeSearch } from "./support.mjs"

const CHROMIUM = process.env.VORN_CHROMIUM || "/usr/bin/chromium"
const OUTPUT = path.join(WEB, "test-output")
const START_FEN = new Chess().fen()
// A search takes a few seconds at most; a slow, shared machine gets room.
const ENGINE_TIMEOUT_MS = 90_000
// A review searches every position of a game: about a minute for the game below.
const REVIEW_TIMEOUT_MS = 900_000

// A real game of 45 plies, full of sacrifices that VORN would not make.
const IMMORTAL_GAME = `[Event "London casual game"]
[Site "London"]
[Date "1851.06.21"]
[White "Adolf Anderssen"]
[Black "Lionel Kieseritzky"]
[Result "1-0"]

1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 5. Bxb5 Nf6 6. Nf3 Qh6 7. d3 Nh5
8. Nh4 Qg5 9. Nf5 c6 10. g4 Nf6 11. Rg1 cxb5 12. h4 Qg6 13. h5 Qg5 14. Qf3 Ng8
15. Bxf4 Qf6 16. Nc3 Bc5 17. Nd5 Qxb2 18. Bd6 Bxg1 19. e5 Qxa1+ 20. Ke2 Na6
21. Nxg7+ Kd8 22. Qf6+ Nxf6 23. Be7# 1-0`
// The page's marks, worked out here from the native searches: the loss is
// VORN's choice less the position after the move played, for the side that
// moved, on scores capped at ten pawns.
const REVIEW_CAP = 1000
const MARK_THRESHOLDS = [
  [300, "??"],
  [100, "?"],
  [50, "?!"],
]

const CONTENT_TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".wasm": "application/wasm",
}

// A static server over web/dist on a free loopback port, which counts the
// bytes of every file it serves.
function startServer(servedBytes) {
  const server = createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, "http://localhost").pathname)
    const relative = urlPath === "/" ? "index.html" : urlPath.slice(1)
    const file = path.join(DIST, relative)
    if (!file.startsWith(DIST + path.sep)) {
      response.writeHead(403).end()
      return
    }
    let body
    try {
      body = readFileSync(file)
    } catch {
      response.writeHead(404).end()
      return
    }
    servedBytes.set(relative, body.length)
    response.writeHead(200, { "Content-Type": CONTENT_TYPES[path.extname(file)] || "application/octet-stream" })
    response.end(body)
  })
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)))
}

// The arguments of a position command for a game: its first position and
// every move since, as the page sends them.
function positionArguments(startFen, lans) {
  const start = startFen === START_FEN ? "startpos" : `fen ${startFen}`
  return lans.length === 0 ? start : `${start} moves ${lans.join(" ")}`
}

function positionLine(startFen, lans) {
  return `position ${positionArguments(startFen, lans)}`
}

function whiteScore(explanation) {
  const score = explanation.search.score_for_side_to_move
  return explanation.side_to_move === "white" ? score : -score
}

function chessAfter(startFen, lans) {
  const game = new Chess(startFen)
  for (const lan of lans) game.move({ from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] })
  return game
}

// The pieces of a FEN as "<square>:<colour><kind>", sorted.
function piecesOf(fen) {
  return new Chess(fen)
    .board()
    .flat()
    .filter(Boolean)
    .map((piece) => `${piece.square}:${piece.color}${piece.type}`)
    .sort()
}

describe("the page in headless Chromium", () => {
  const servedBytes = new Map()
  let server
  let context
  let page
  let userDataDir
  const pageErrors = []
  const foreignRequests = []

  before(async () => {
    server = await startServer(servedBytes)
    userDataDir = mkdtempSync(path.join(os.tmpdir(), "vorn-chromium-"))
    context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: CHROMIUM,
      headless: true,
      viewport: { width: 1100, height: 760 },
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    })
    page = context.pages()[0] ?? (await context.newPage())
    const origin = `http://127.0.0.1:${server.address().port}/`
    context.on("request", (request) => {
      if (!/^(data|blob):/.test(request.url()) && !request.url().startsWith(origin)) foreignRequests.push(request.url())
    })
    page.on("pageerror", (error) => pageErrors.push(error.message))
    await page.goto(origin)
    mkdirSync(OUTPUT, { recursive: true })
  })

  after(async () => {
    await context?.close()
    server?.close()
    if (userDataDir) rmSync(userDataDir, { recursive: true, force: true })
  })

  // ---- a person's hands and eyes ----

  async function clickSquare(square) {
    await page.click(`rect[data-square="${square}"]`)
  }

  async function dragPiece(from, to) {
    const centre = async (square) => {
      const box = await page.locator(`rect[data-square="${square}"]`).boundingBox()
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 }
    }
    const start = await centre(from)
    const end = await centre(to)
    await page.mouse.move(start.x, start.y)
    await page.mouse.down()
    await page.mouse.move(end.x, end.y, { steps: 8 })
    await page.mouse.up()
  }

  // The board slides a moved piece for 200 ms; a screenshot waits for it.
  async function screenshot(name, options = {}) {
    await page.waitForTimeout(500)
    await page.screenshot({ path: path.join(OUTPUT, name), ...options })
  }

  async function movesShown() {
    const sans = await page.$$eval("#moves span", (spans) => spans.map((span) => span.textContent))
    return sans.filter((san) => san !== "...")
  }

  async function waitForMoveCount(count) {
    await page.waitForFunction(
      (expected) =>
        [...document.querySelectorAll("#moves span")].filter((span) => span.textContent !== "...").length ===
          expected && document.getElementById("thinking").hidden,
      count,
      { timeout: ENGINE_TIMEOUT_MS },
    )
  }

  async function waitForPlayersTurn() {
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Your move"), null, {
      timeout: ENGINE_TIMEOUT_MS,
    })
  }

  async function startFrom(fen, side) {
    await page.selectOption("#play-as", side)
    if (fen === START_FEN) {
      await page.click("#new-game")
    } else {
      await page.fill("#fen-input", fen)
      await page.click("#set-fen")
    }
  }

  // The moves shown, replayed from the game's first position: each must be
  // legal. Returns the game and its moves as UCI text.
  async function replayShownGame(startFen) {
    const game = new Chess(startFen)
    const lans = []
    for (const san of await movesShown()) lans.push(game.move(san).lan)
    return { game, lans }
  }

  // The engine's last move must be legal (replayed above) and the native
  // engine's answer to the same game, with the same depth and score.
  async function checkEngineReply(startFen) {
    const { lans } = await replayShownGame(startFen)
    const native = nativeSearch(positionLine(startFen, lans.slice(0, -1)))
    const shown = await page.$eval("#engine-info", (info) => ({
      depth: Number(info.dataset.depth),
      score: Number(info.dataset.score),
    }))
    assert.deepEqual({ ...shown, bestmove: lans.at(-1) }, native, `after ${lans.slice(0, -1).join(" ")}`)
  }

  // The pieces the board shows, as piecesOf gives them.
  async function piecesShown() {
    const pieces = await page.$$eval("#board g[data-piece][data-square]", (groups) =>
      groups.map((g) => `${g.dataset.square}:${g.dataset.piece}`),
    )
    return pieces.sort()
  }

  async function waitForBoard(fen) {
    const expected = piecesOf(fen)
    for (let tries = 0; tries < 50; tries++) {
      if (JSON.stringify(await piecesShown()) === JSON.stringify(expected)) return
      await page.waitForTimeout(100)
    }
    assert.deepEqual(await piecesShown(), expected, "the board shows the position")
  }

  // The root moves of the Why panel as the native tool gives them: move,
  // score from White's side, bound.
  async function rootMovesShown() {
    return page.$$eval("#why tr[data-move]", (rows) =>
      rows.map((row) => ({ move: row.dataset.move, score: Number(row.dataset.score), bound: row.dataset.bound || null })),
    )
  }

  async function expectPanelLike(native) {
    assert.deepEqual(await rootMovesShown(), native.search.root_moves)
    const summary = await page.textContent("#why .why-summary")
    assert.match(summary, new RegExp(`\\(${native.search.bestmove}\\)`))
    assert.match(summary, new RegExp(`depth ${native.search.depth}, ${native.search.nodes.toLocaleString("en")} nodes`))
    const terms = await page.$$eval(`#why .reading[data-reading="full"] tr`, (rows) =>
      rows.slice(1, -1).map((row) => [...row.cells].map((cell) => cell.textContent).join(":")),
    )
    assert.deepEqual(terms, native.evaluations.full.terms.map((term) => `${term.name}:${term.white}:${term.black}`))
  }

  async function pasteAndReview(pgn) {
    await page.fill("#pgn-input", pgn)
    await page.click("#review-pgn")
  }

  async function waitForReviewEnd() {
    await page.waitForFunction(() => document.getElementById("review-progress-box").hidden, null, {
      timeout: REVIEW_TIMEOUT_MS,
    })
  }

  // ---- the tests ----

  it("plays a short game as White against the native engine's moves", async () => {
    await waitForPlayersTurn()
    // The first move is dragged; the rest are clicked: the piece, then its
    // square. The preferred moves are taken while legal, castling among them.
    const preferred = ["e2e4", "g1f3", "f1c4", "e1g1", "d2d3", "b1c3", "h2h3"]
    await page.click(`rect[data-square="e2"]`)
    const targets = await page.$$eval("use.marker-dot", (dots) => dots.length)
    assert.equal(targets, 2, "e3 and e4 are marked as the pawn's targets")
    await clickSquare("e2") // a second click on the piece puts it back
    // The indicator may be shown for a moment only: a watcher notes it.
    await page.evaluate(() => {
      const thinking = document.getElementById("thinking")
      new MutationObserver(() => {
        if (!thinking.hidden) window.sawThinking = true
      }).observe(thinking, { attributes: true })
    })
    await dragPiece("e2", "e4")
    await waitForMoveCount(2)
    assert.equal(await page.evaluate(() => window.sawThinking), true, "the thinking indicator was shown")
    await checkEngineReply(START_FEN)
    for (let played = 2; played <= 5; played++) {
      await waitForPlayersTurn()
      const { game } = await replayShownGame(START_FEN)
      const legal = game.moves({ verbose: true }).map((move) => move.lan)
      const choice = preferred.find((lan) => legal.includes(lan)) ?? legal[0]
      await clickSquare(choice.slice(0, 2))
      await clickSquare(choice.slice(2, 4))
      await waitForMoveCount(played * 2)
      await checkEngineReply(START_FEN)
    }
    await waitForPlayersTurn()
    await screenshot("game.png")
  })

  it("shows why VORN played its move: the native tool's root moves, scores and terms", async () => {
    const { lans } = await replayShownGame(START_FEN)
    const native = nativeExplain(positionArguments(START_FEN, lans.slice(0, -1))).explanation
    assert.equal(native.search.bestmove, lans.at(-1))
    assert.match(await page.textContent("#why .why-title"), /^Why VORN played /)
    await expectPanelLike(native)
    // A root move under the pointer is drawn on the position it was searched
    // in, and goes when the pointer leaves.
    const third = native.search.root_moves[2].move
    await page.hover(`#why tr[data-move="${third}"]`)
    await page.waitForSelector(`#board g.arrow[data-arrow="${third}"]`)
    await waitForBoard(chessAfter(START_FEN, lans.slice(0, -1)).fen())
    await screenshot("why.png", { fullPage: true })
    await page.mouse.move(5, 5)
    await page.waitForFunction(() => document.querySelectorAll("#board g.arrow").length === 0)
    await waitForBoard(chessAfter(START_FEN, lans).fen())
  })

  it("explains the position on the board on demand", async () => {
    const { lans } = await replayShownGame(START_FEN)
    await page.click("#explain")
    const explained = () => document.querySelector("#why .why-title")?.textContent.startsWith("VORN's search after")
    await page.waitForFunction(explained, null, { timeout: ENGINE_TIMEOUT_MS })
    await expectPanelLike(nativeExplain(positionArguments(START_FEN, lans)).explanation)
    assert.equal(await page.isDisabled("#explain"), true, "explained already")
  })

  it("steps back and forward through the game without taking moves back", async () => {
    const { lans } = await replayShownGame(START_FEN)
    const plies = lans.length
    const steps = [
      { name: "back button", act: () => page.click("#back"), ply: plies - 1 },
      { name: "left arrow key", act: () => page.keyboard.press("ArrowLeft"), ply: plies - 2 },
      { name: "first position", act: () => page.click("#first"), ply: 0 },
      { name: "right arrow key", act: () => page.keyboard.press("ArrowRight"), ply: 1 },
      { name: "a move in the list", act: () => page.click('#moves span[data-ply="4"]'), ply: 4 },
      { name: "forward button", act: () => page.click("#forward"), ply: 5 },
      {
        name: "a dot of the graph",
        act: () => page.click(`#graph circle[data-ply="${plies - 1}"]`, { force: true }),
        ply: plies - 1,
      },
      { name: "End key", act: () => page.keyboard.press("End"), ply: plies },
    ]
    for (const { name, act, ply } of steps) {
      await act()
      await waitForBoard(chessAfter(START_FEN, lans.slice(0, ply)).fen())
      const current = await page.$eval("#moves .current", (span) => Number(span.dataset.ply)).catch(() => 0)
      assert.equal(current, ply, name)
      assert.deepEqual((await replayShownGame(START_FEN)).lans, lans, `${name}: no move was taken back`)
    }
    await screenshot("graph.png", { fullPage: true })
  })

  it("asks before a move from an earlier position cuts the rest of the game", async () => {
    const { lans } = await replayShownGame(START_FEN)
    await page.click("#back")
    await page.click("#back")
    const earlier = chessAfter(START_FEN, lans.slice(0, -2))
    const other = earlier.moves({ verbose: true }).find((move) => move.lan !== lans.at(-2) && !move.promotion)
    for (const accept of [false, true]) {
      page.once("dialog", (dialog) => (accept ? dialog.accept() : dialog.dismiss()))
      await clickSquare(other.from)
      await clickSquare(other.to)
      if (!accept) {
        await page.waitForTimeout(300)
        assert.deepEqual((await replayShownGame(START_FEN)).lans, lans, "dismissed: the game is unchanged")
      }
    }
    await waitForMoveCount(lans.length)
    const played = (await replayShownGame(START_FEN)).lans
    assert.deepEqual(played.slice(0, -1), [...lans.slice(0, -2), other.lan])
    await checkEngineReply(START_FEN)
    await waitForPlayersTurn()
  })

  it("copies the game as PGN and the position as FEN", async () => {
    const { game } = await replayShownGame(START_FEN)
    await page.click("#copy-fen")
    assert.equal(await page.inputValue("#export"), game.fen())
    await page.click("#copy-pgn")
    const pgn = await page.inputValue("#export")
    assert.match(pgn, /\[White "Player"\]\n\[Black "VORN"\]/)
    assert.match(pgn, /\[Result "\*"\]/)
    assert.ok(pgn.endsWith(game.pgn().split("\n").at(-1)), pgn)
  })

  it("takes back the player's move and the engine's reply", async () => {
    const before = await movesShown()
    await page.click("#take-back")
    await waitForMoveCount(before.length - 2)
    assert.deepEqual(await movesShown(), before.slice(0, -2))
    await waitForPlayersTurn()
  })

  it("flips the board: a1 goes to the top", async () => {
    const rankTop = async (square) => (await page.locator(`rect[data-square="${square}"]`).boundingBox()).y
    assert.ok((await rankTop("a1")) > (await rankTop("a8")))
    await page.click("#flip")
    await page.waitForFunction(() => {
      const y = (square) => document.querySelector(`rect[data-square="${square}"]`).getBoundingClientRect().y
      return y("a1") < y("a8")
    })
    await page.click("#flip")
  })

  it("lets the engine open when the player takes Black", async () => {
    await startFrom(START_FEN, "b")
    await waitForMoveCount(1)
    await checkEngineReply(START_FEN)
    await waitForPlayersTurn()
  })

  it("promotes to the piece chosen in the dialog, and the engine answers", async () => {
    // A black pawn stays on, so that the knight leaves enough material to play on.
    const fen = "8/P6p/8/8/8/8/6k1/4K3 w - - 0 1"
    await startFrom(fen, "w")
    await waitForPlayersTurn()
    await clickSquare("a7")
    await clickSquare("a8")
    await page.click('rect.promotion-dialog-button[data-piece="wn"]')
    await waitForMoveCount(2)
    assert.equal((await movesShown())[0], "a8=N")
    await checkEngineReply(fen)
  })

  it("ends the game with a mate clicked on the board", async () => {
    await startFrom("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "w")
    await waitForPlayersTurn()
    await clickSquare("a1")
    await clickSquare("a8")
    await page.waitForSelector("#result:not([hidden])")
    assert.equal(await page.textContent("#result"), "Checkmate. White wins. 1-0")
    await screenshot("mate.png")
  })

  it("ends the game on a threefold repetition", async () => {
    // The black king has one move only, a8-a7 and back (Kc7 takes b7 and b8,
    // the rook the sixth rank), while the rook shuffles between h6 and g6: the
    // first position comes back a third time after Black's fourth move.
    const fen = "k7/2K5/7R/8/8/8/8/8 w - - 0 1"
    await startFrom(fen, "w")
    for (const [index, [from, to]] of [["h6", "g6"], ["g6", "h6"], ["h6", "g6"], ["g6", "h6"]].entries()) {
      await waitForPlayersTurn()
      await clickSquare(from)
      await clickSquare(to)
      await waitForMoveCount(2 * (index + 1))
      await checkEngineReply(fen)
    }
    await page.waitForSelector("#result:not([hidden])")
    assert.equal(await page.textContent("#result"), "Threefold repetition. Draw. ½-½")
  })

  const END_CASES = [
    {
      name: "checkmate (fool's mate)",
      fen: "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
      result: "Checkmate. Black wins. 0-1",
    },
    { name: "stalemate", fen: "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", result: "Stalemate. Draw. ½-½" },
    { name: "insufficient material", fen: "8/8/4k3/8/8/3BK3/8/8 w - - 0 1", result: "Insufficient material. Draw. ½-½" },
    {
      name: "fifty moves",
      fen: "8/8/4k3/8/8/4K3/4R3/8 w - - 100 90",
      result: "Fifty moves without a capture or a pawn move. Draw. ½-½",
    },
  ]
  for (const { name, fen, result } of END_CASES) {
    it(`shows the end of the game for a position set from a FEN: ${name}`, async () => {
      await startFrom(fen, "w")
      await page.waitForFunction((text) => document.getElementById("result").textContent === text, result)
      assert.equal(await page.isHidden("#result"), false)
      assert.equal(await page.textContent("#status"), "Game over.")
    })
  }

  it("refuses a FEN that is not a position and keeps the game", async () => {
    const fenBefore = await page.inputValue("#fen-input")
    await page.fill("#fen-input", "8/8/8/8/8/8/8/8/8 w - - 0 1")
    await page.click("#set-fen")
    await page.waitForSelector("#fen-error:not([hidden])")
    await page.click("#copy-fen")
    assert.equal(await page.inputValue("#export"), fenBefore)
  })

  it("starts a fresh engine when the engine cannot follow a position", async () => {
    // Sixteen queens: more pieces than the engine's piece lists hold, so it
    // ends as the console program would. chess.js accepts the position.
    await startFrom("QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k6K w - - 0 1", "b")
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("VORN could not follow"))
    await startFrom(START_FEN, "w")
    await waitForPlayersTurn()
    await clickSquare("d2")
    await clickSquare("d4")
    await waitForMoveCount(2)
    await checkEngineReply(START_FEN)
  })

  it("reviews a real game with the native engine's moves, scores and the marks they imply", async (t) => {
    await page.setViewportSize({ width: 1100, height: 1400 })
    await pasteAndReview(IMMORTAL_GAME)
    await page.waitForSelector("#review-progress-box:not([hidden])")
    await page.waitForFunction(() => document.getElementById("review-progress").value >= 3, null, {
      timeout: ENGINE_TIMEOUT_MS,
    })
    assert.match(await page.textContent("#review-status"), /^\d+ of 46 positions, about \d+ s left$/)
    await waitForReviewEnd()
    assert.equal(await page.isHidden("#review-error"), true, await page.textContent("#review-error"))
    assert.match(await page.textContent("#review-summary"), /^Reviewed 46 positions in [\d.]+ s\./)
    const pageMs = Number(await page.$eval("#review-progress-box", (box) => box.dataset.ms))

    const { lans } = await replayShownGame(START_FEN)
    assert.equal(lans.length, 45)
    const native = []
    let nativeMs = 0
    let nativeSearchMs = 0
    for (let ply = 0; ply <= lans.length; ply++) {
      const started = performance.now()
      const { explanation, ms } = nativeExplain(positionArguments(START_FEN, lans.slice(0, ply)))
      nativeMs += performance.now() - started
      nativeSearchMs += ms
      native.push(explanation)
    }
    const dots = await page.$$eval("#graph circle[data-ply]", (circles) =>
      Object.fromEntries(circles.map((circle) => [circle.dataset.ply, Number(circle.dataset.score)])),
    )
    const judged = await page.$$eval("#moves span[data-ply]", (spans) =>
      spans.map((span) => ({ best: span.dataset.best, mark: span.dataset.mark })),
    )
    const marks = []
    native.forEach((explanation, ply) => assert.equal(dots[ply], whiteScore(explanation), `score at ply ${ply}`))
    lans.forEach((lan, index) => {
      const before = native[index]
      const capped = (explanation) => Math.max(-REVIEW_CAP, Math.min(REVIEW_CAP, whiteScore(explanation)))
      const swing = capped(before) - capped(native[index + 1])
      const loss = before.side_to_move === "white" ? swing : -swing
      const mark = lan === before.search.bestmove ? "" : (MARK_THRESHOLDS.find(([from]) => loss >= from)?.[1] ?? "")
      assert.deepEqual(judged[index], { best: before.search.bestmove, mark }, `move ${index + 1}, ${lan}`)
      marks.push(mark)
    })
    assert.ok(marks.some(Boolean), "the sacrifices are marked")
    // 18. Bd6, the quiet move that lets Black take the rook with check.
    await page.click('#moves span[data-ply="35"]')
    const verdict = await page.textContent("#verdict")
    assert.ok(verdict.startsWith(`18. Bd6${marks[34]}: `), verdict)
    assert.match(verdict, / lost\. VORN would play \S+ \([-+#\d.]+\); after Bd6 it scores [-+#\d.]+\.$/)
    await screenshot("review.png", { fullPage: true })
    await page.setViewportSize({ width: 1100, height: 760 })
    t.diagnostic(`review of 46 positions: page ${pageMs} ms, native ${Math.round(nativeMs)} ms in 46 runs ` +
      `(${nativeSearchMs} ms searching), page/native ${(pageMs / nativeMs).toFixed(2)}`)
    t.diagnostic(`marks: ${marks.filter(Boolean).join(" ")}`)
  })

  it("copies the reviewed game as PGN with VORN's scores and marks, which reads back", async () => {
    const { lans } = await replayShownGame(START_FEN)
    const marks = await page.$$eval("#moves span[data-ply]", (spans) => spans.map((span) => span.dataset.mark))
    await page.click("#copy-review-pgn")
    const pgn = await page.inputValue("#export")
    const read = new Chess()
    read.loadPgn(pgn)
    assert.deepEqual(read.history({ verbose: true }).map((move) => move.lan), lans)
    assert.equal(read.getHeaders().White, "Adolf Anderssen")
    assert.equal(read.getHeaders().Result, "1-0")
    assert.equal(read.getComments().length, lans.length, "a comment of VORN's on every move")
    const written = [...pgn.matchAll(/[a-hKQRBNO][\w+#=-]*(\?\?|\?!|\?)?(?=\s\{)/g)].map((match) => match[1] ?? "")
    assert.deepEqual(written, marks)
  })

  it("cancels a review and stays usable", async () => {
    // The first twenty plies of Morphy's Opera Game.
    const opening =
      "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 *"
    await pasteAndReview(opening)
    await page.waitForFunction(() => document.getElementById("review-progress").value >= 2, null, {
      timeout: ENGINE_TIMEOUT_MS,
    })
    await page.click("#review-cancel")
    assert.equal(await page.isHidden("#review-progress-box"), true)
    assert.match(await page.textContent("#review-summary"), /^Review cancelled after \d+ of 21 positions\./)
    const dots = await page.$$eval("#graph circle", (circles) => circles.length)
    await page.waitForTimeout(3000)
    assert.equal(await page.$$eval("#graph circle", (circles) => circles.length), dots, "no search after the cancel")
    // The player has the side to move of the pasted game and plays on.
    await waitForPlayersTurn()
    const { game } = await replayShownGame(START_FEN)
    const move = game.moves({ verbose: true }).find((candidate) => !candidate.promotion)
    await clickSquare(move.from)
    await clickSquare(move.to)
    await waitForMoveCount(22)
    await checkEngineReply(START_FEN)
  })

  it("shows a pasted game's headers and comments as text and refuses what is not a game", async () => {
    const before = await movesShown()
    const refused = [
      {
        name: "an illegal move",
        pgn: "1. e4 e5 2. Ke3 *",
        error: /^This is not a game the page can read: Invalid move in PGN: Ke3/,
      },
      { name: "not a game", pgn: "<b>hello</b> world", error: /^This is not a game the page can read/ },
      { name: "no moves", pgn: '[Event "nothing"]', error: /^This PGN has no moves to review\.$/ },
      {
        name: "a few megabytes",
        pgn: `1. e4 {${"x".repeat(3_000_000)}} *`,
        error: /^This text is 3\.0 MB long; the page reads a PGN of up to 1 MB\.$/,
      },
    ]
    for (const { name, pgn, error } of refused) {
      await pasteAndReview(pgn)
      await page.waitForSelector("#review-error:not([hidden])")
      assert.match(await page.textContent("#review-error"), error, name)
      assert.equal(await page.$$eval("#review-error *", (children) => children.length), 0, `${name}: text only`)
      assert.deepEqual(await movesShown(), before, `${name}: the game stays`)
    }
    await page.fill("#pgn-input", "")

    const hostile = [
      '[White "<script>window.pwned = 1</script>"]',
      "[Black \"<img src=x onerror='window.pwned = 2'>\"]",
      "",
      "1. e4 {<img src=y onerror='window.pwned = 3'>} e5 *",
    ].join("\n")
    await pasteAndReview(hostile)
    await waitForReviewEnd()
    assert.equal(
      await page.textContent("#game-info"),
      "White: <script>window.pwned = 1</script> · Black: <img src=x onerror='window.pwned = 2'>",
    )
    await page.click('#moves span[data-ply="1"]')
    assert.equal(await page.textContent("#comment"), "<img src=y onerror='window.pwned = 3'>")
    assert.equal(await page.$$eval("#game-info *, #comment *", (elements) => elements.length), 0)
    assert.equal(await page.evaluate(() => window.pwned), undefined)
  })

  it("fits a phone's screen", async () => {
    await page.setViewportSize({ width: 390, height: 844 })
    await page.click("#last")
    await page.waitForTimeout(300)
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390), "no sideways scrolling")
    await page.evaluate(() => window.scrollTo(0, 0))
    await screenshot("phone.png")
    await page.screenshot({ path: path.join(OUTPUT, "phone-full.png"), fullPage: true })
    await page.setViewportSize({ width: 1100, height: 760 })
  })

  it("loaded only its own files, without a page error", (t) => {
    assert.deepEqual(pageErrors, [])
    assert.deepEqual(foreignRequests, [])
    let total = 0
    for (const [file, bytes] of [...servedBytes].sort()) {
      t.diagnostic(`${bytes} ${file}`)
      total += bytes
    }
    t.diagnostic(`${total} bytes in ${servedBytes.size} files`)
  })
})
