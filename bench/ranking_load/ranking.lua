-- wrk: ranking downloads for random seeded players over the three boards.
local players = tonumber(os.getenv("PLAYERS") or "100000")
local boards = { "global", "day", "week" }
local threads = 0

function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end

function init(args)
  math.randomseed(1000 + (id or 0) * 7919)
end

function request()
  local token = string.format("seed-%06d", math.random(0, players - 1))
  local board = boards[math.random(1, 3)]
  return wrk.format("GET", "/game/ranking/" .. board .. "/1?token=" .. token)
end
