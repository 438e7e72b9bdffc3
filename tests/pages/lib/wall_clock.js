// Wall-clock helpers for settings page tests that run on the page's controlled clock. The page
// and this process share one time zone (set before the browser starts), so local times built
// here are the page's local times.
process.env.TZ = process.env.WEMPO_TEST_TZ || 'Europe/Amsterdam';

// Local time in ms; month is 1-based.
function at(year, month, day, hour = 0, minute = 0, second = 0) {
  return new Date(year, month - 1, day, hour, minute, second).getTime();
}

// The page's local date text for a moment.
function dateText(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

// Sets the page's wall clock without firing any timer.
async function setWallClock(page, ms) {
  await page.clock.setSystemTime(ms);
}

module.exports = { at, dateText, setWallClock };
