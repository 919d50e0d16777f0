// Recursive Fibonacci: call overhead and integer arithmetic.
// (a local function does not see its own name, so the recursion goes through a local set after)
local fib
fib = function(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
print(fib(34) + "\n")
