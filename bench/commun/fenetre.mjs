// Shared by the benchmarks that drive the desktop window: a display to draw on and the median.
import { spawn } from "node:child_process";
import { setTimeout as pause } from "node:timers/promises";

export const mediane = (v) =>
  [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

/** The current display, or a private Xvfb started for this run (stopped by `arreter`). */
export async function affichage() {
  if (process.env.DISPLAY) return { env: {}, arreter: () => {} };
  const numero = 90 + Math.floor(Math.random() * 100);
  const xvfb = spawn(
    "Xvfb",
    [`:${numero}`, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
    { stdio: "ignore" },
  );
  await pause(800);
  return {
    env: { DISPLAY: `:${numero}` },
    arreter: () => xvfb.kill("SIGTERM"),
  };
}
