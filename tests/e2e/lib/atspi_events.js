'use strict';
// The events a screen reader gets from the program, as lib/atspi_events.py hears them through
// libatspi: started once the program runs, they are kept in order, and a test waits for the
// next one that matches after a mark.
const path = require('node:path');
const { spawnGroup, killGroup } = require('./harness');

const SCRIPT = path.join(__dirname, 'atspi_events.py');

async function listenToEvents(app, appName = 'Wempo') {
  const proc = spawnGroup('/usr/bin/python3', [SCRIPT, appName], { env: app.env, stdio: ['ignore', 'pipe', 'pipe'] });
  const events = [];
  let errors = '';
  let ready = false;
  let rest = '';
  proc.stdout.on('data', (d) => {
    rest += d;
    const lines = rest.split('\n');
    rest = lines.pop();
    for (const line of lines) {
      if (line === 'ready') ready = true;
      else if (line.trim()) events.push(JSON.parse(line));
    }
  });
  proc.stderr.on('data', (d) => { errors += d; });
  await app.waitFor(() => {
    if (proc.exitCode !== null) throw new Error(`the event listener ended: ${errors}`);
    return ready;
  }, { what: 'the event listener registered' });
  let mark = 0;
  return {
    events,
    // From here on: what `next` looks at.
    mark() { mark = events.length; },
    // The first event since the mark that `test` accepts; it moves the mark past it.
    async next(test, what) {
      const found = await app.waitFor(() => {
        const i = events.slice(mark).findIndex(test);
        return i >= 0 ? { i: mark + i } : null;
      }, { timeout: 20000, what: `${what} (events since the mark: ${JSON.stringify(events.slice(mark))})` });
      mark = found.i + 1;
      return events[found.i];
    },
    stop: () => killGroup(proc, 1000),
  };
}

module.exports = { listenToEvents };
