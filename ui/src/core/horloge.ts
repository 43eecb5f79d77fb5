/** The current instant as ISO-8601 UTC text with milliseconds, e.g. 2026-11-28T09:14:05.123Z. */
export function maintenantIso(): string {
  // Through Date.now so that tests can pin the clock.
  return new Date(Date.now()).toISOString();
}
