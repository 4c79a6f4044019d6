// Imported first by the entry, so it runs before any other module of the script: the start-up
// benchmark (bench/startup.mjs) reads this mark to tell compiling the script from running it.
performance.mark("qv:evaluate-start");
