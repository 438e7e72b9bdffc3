// Helpers for settings-page tests that read the page's local date: one time zone with
// daylight saving for the test process and the browser it starts, and a way to put the page's
// paused clock on a given local wall time.
process.env.TZ = 'Europe/Amsterdam';

// (2025, 3, 14, 10, 30) -> the page's clock stands at that local time, 14 March 2025 10:30.
async function setLocalTime(page, year, month, day, hour = 12, minute = 0) {
  await page.clock.setSystemTime(new Date(year, month - 1, day, hour, minute));
}

// The local day text n days before the given local date, as the page writes it.
function dayText(year, month, day, back = 0) {
  const d = new Date(year, month - 1, day - back, 12);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

module.exports = { setLocalTime, dayText };
