// Table- and array-heavy: creating, reading, updating and deleting slots with string and integer
// keys, iterating tables, and growing, indexing, iterating and sorting arrays.
local names = []
for (local k = 0; k < 256; k++) names.push("key" + k)
local sum = 0, count = 0
for (local round = 0; round < 600; round++) {
  local t = {}
  foreach (i, n in names) t[n] <- i + round
  for (local i = 0; i < 2048; i++) t[i] <- names[i & 255]
  for (local i = 0; i < 256; i += 2) t[names[i]] = t[names[i]] * 2
  for (local i = 0; i < 2048; i += 3) delete t[i]
  foreach (k, v in t) {
    if (typeof v == "integer") sum = (sum + v) & 0x7FFFFFFF
    count++
  }
  if (("key7" in t) && !(3 in t)) count++
  local a = []
  for (local i = 0; i < 2000; i++) a.push((i * 7919 + round) % 1000)
  for (local i = 0; i < a.len(); i++) a[i] = a[i] ^ 0x55
  local b = a.slice(0, 400)
  b.sort()
  foreach (v in b) sum = (sum + v) & 0x7FFFFFFF
  while (a.len() > 1000) sum = (sum + a.pop()) & 0x7FFFFFFF
}
print(sum + " " + count + "\n")
