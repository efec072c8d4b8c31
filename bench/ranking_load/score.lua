-- wrk: score posts in the game's request form; most for seeded players, one in ten for a new player.
local players = tonumber(os.getenv("PLAYERS") or "100000")
local threads = 0
local fresh = 0

function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end

function init(args)
  math.randomseed(2000 + (id or 0) * 7919)
end

function request()
  local token, name
  if math.random() < 0.1 then
    fresh = fresh + 1
    token = string.format("load-%d-%d", id or 0, fresh)
    name = "Load%20" .. fresh
  else
    local i = math.random(0, players - 1)
    token = string.format("seed-%06d", i)
    name = "Seed%20" .. i
  end
  local points = math.random(0, 1000000)
  return wrk.format("GET", "/game/score/1?token=" .. token .. "&name=" .. name .. "&points=" .. points ..
                    "&os=android&mode=Arcade&dead=True&stage=")
end
