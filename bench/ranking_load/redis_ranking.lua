-- Reference leaderboard in Redis sorted sets, the store an operator would likely pick instead, for
-- comparing figures. Per board: KEYS[b*3+1] players by best points, KEYS[b*3+2] the distinct points,
-- KEYS[b*3+3] how many players hold each; a player's dense position is the count of higher distinct
-- points plus one. The last key is the hash of names and platforms.
-- Loaded once with SCRIPT LOAD; called as
--   EVALSHA sha 4 players points counts names read TOKEN                 (one ranking reply)
--   EVALSHA sha 10 (players points counts)x3 names post TOKEN POINTS NAME  (best-of on three boards)
--   EVALSHA sha 10 (players points counts)x3 names seed COUNT             (COUNT players, points at random)
local op = ARGV[1]
local names = KEYS[#KEYS]

local function position(points, p)
  return redis.call('ZCOUNT', points, '(' .. p, '+inf') + 1
end

local function post(b, token, p)
  local players, points, counts = KEYS[b * 3 + 1], KEYS[b * 3 + 2], KEYS[b * 3 + 3]
  local old = redis.call('ZSCORE', players, token)
  if old and tonumber(old) >= p then return end
  if old then
    if redis.call('HINCRBY', counts, old, -1) <= 0 then
      redis.call('HDEL', counts, old)
      redis.call('ZREM', points, old)
    end
  end
  redis.call('ZADD', players, p, token)
  if redis.call('HINCRBY', counts, p, 1) == 1 then redis.call('ZADD', points, p, p) end
end

if op == 'read' then
  local players, points, token = KEYS[1], KEYS[2], ARGV[2]
  local rows = {}
  local function add(list)
    for i = 1, #list, 2 do
      local p = list[i + 1]
      rows[#rows + 1] = {list[i], p, position(points, p), redis.call('HGET', names, list[i])}
    end
  end
  add(redis.call('ZREVRANGE', players, 0, 9, 'WITHSCORES'))
  local mine = redis.call('ZSCORE', players, token)
  local myPosition = 0
  if mine then
    myPosition = position(points, mine)
    local rank = redis.call('ZREVRANK', players, token)
    if rank >= 10 then add(redis.call('ZREVRANGE', players, math.max(10, rank - 2), rank + 2, 'WITHSCORES')) end
  end
  return {myPosition, rows}
elseif op == 'post' then
  local token, p = ARGV[2], tonumber(ARGV[3])
  redis.call('HSET', names, token, ARGV[4] .. '|android')
  for b = 0, 2 do post(b, token, p) end
  return 0
elseif op == 'seed' then
  math.randomseed(12345)
  for i = 0, tonumber(ARGV[2]) - 1 do
    local token = string.format('seed-%012d', i)
    redis.call('HSET', names, token, 'Seed ' .. i .. '|android')
    local p = math.random(0, 1000000)
    for b = 0, 2 do post(b, token, p) end
  end
  return 0
end
return redis.error_reply('unknown operation ' .. tostring(op))
