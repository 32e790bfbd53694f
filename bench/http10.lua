-- One HTTP/1.0 request per connection, as browsers spoke to the station.
local path = os.getenv("BENCH_PATH") or "/index.htm"
request = function()
  return "GET " .. path .. " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\nConnection: close\r\n\r\n"
end
