// The page in a real browser (the system's headless Chromium), used as a person
// uses it: moves are clicked or dragged on the board, the buttons pressed. Every
// engine reply must be a legal move and the native engine's move, with its depth
// and score, for the same game. The test also reports the bytes the page loads
// and leaves screenshots in web/test-output/.
import assert from "node:assert/strict"
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs"
import { createServer } from "node:http"
import os from "node:os"
import path from "node:path"
import { after, before, describe, it } from "node:test"

import { Chess } from "chess.js"
import { chromium } from "playwright-core"

import { DIST, WEB, nativeSearch } from "./support.mjs"

const CHROMIUM = process.env.VORN_CHROMIUM || "/usr/bin/chromium"
const OUTPUT = path.join(WEB, "test-output")
const START_FEN = new Chess().fen()
// A search takes a few seconds at most; a slow, shared machine gets room.
const ENGINE_TIMEOUT_MS = 90_000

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

// The position line a GUI would send for a game: its first position and every
// move since, as the page sends it.
function positionLine(startFen, lans) {
  const start = startFen === START_FEN ? "startpos" : `fen ${startFen}`
  return lans.length === 0 ? `position ${start}` : `position ${start} moves ${lans.join(" ")}`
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
  async function screenshot(name) {
    await page.waitForTimeout(500)
    await page.screenshot({ path: path.join(OUTPUT, name) })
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
