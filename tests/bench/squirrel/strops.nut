// String-heavy: building strings from numbers and pieces, slicing, searching, case changes,
// character access and parsing numbers back out of text.
local words = ["alpha", "Beta", "gamma", "DELTA", "epsilon", "zeta", "Eta", "theta"]
local hits = 0, total = 0, parsed = 0
for (local i = 0; i < 200000; i++) {
  local w = words[i % 8]
  local s = w + ":" + i + "/" + (i * 0.25) + "," + (i % 13 == 0)
  total += s.len()
  local head = s.slice(0, w.len())
  if (head == w) hits++
  local colon = s.find(":")
  local num = s.slice(colon + 1, s.find("/"))
  parsed = (parsed + num.tointeger()) & 0x7FFFFFFF
  if (s.find("5", 3) != null) hits++
  local up = s.toupper(), low = w.tolower()
  total += up[0] + low[low.len() - 1]
  total += (i * 7).tostring().len() + (i / 3.0).tostring().len()
  if (s.slice(-5) < "m") hits++
}
local line = ""
for (local j = 0; j < 3000; j++) {
  line += j % 10
  if (line.len() > 200) line = line.slice(100)
}
print(hits + " " + total + " " + parsed + " " + line.len() + "\n")
