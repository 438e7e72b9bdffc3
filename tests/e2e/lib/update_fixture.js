'use strict';
// A loopback HTTPS update server with a certificate authority and a minisign key pair made for
// the run, and the program built with that endpoint, key and authority and installed into a
// tree of its own. Shared by the updater's end-to-end test and its benchmark.
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const https = require('node:https');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { pipeline } = require('node:stream/promises');
const zlib = require('node:zlib');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const MAIN_BUILD = path.join(ROOT, 'build');
const BUILD = path.join(MAIN_BUILD, 'e2e-updater');
const PLATFORM = process.arch === 'arm64' ? 'linux-aarch64' : 'linux-x86_64';
const run = (cmd, args, opts = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts });

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const p = s.address().port;
      s.close(() => resolve(p));
    });
  });
}

async function startUpdateFixture() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-update-e2e-'));
  const file = (name) => path.join(work, name);
  // What the server answers; callers set it. `stall` accepts and never answers. `requests`
  // lists the paths asked for.
  const served = { manifest: '', archive: Buffer.alloc(0), stall: false, requests: [] };
  run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', file('ca.key'), '-out', file('ca.pem'),
    '-days', '2', '-subj', '/CN=Wempo Test CA', '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign']);
  run('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-keyout', file('server.key'), '-out', file('server.csr'),
    '-subj', '/CN=127.0.0.1']);
  fs.writeFileSync(file('server.ext'), 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n');
  run('openssl', ['x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
    '-CAcreateserial', '-out', file('server.pem'), '-days', '2', '-extfile', file('server.ext')]);
  run('minisign', ['-G', '-f', '-W', '-p', file('test.pub'), '-s', file('test.key')]);

  const port = await freePort();
  const server = https.createServer({ key: fs.readFileSync(file('server.key')), cert: fs.readFileSync(file('server.pem')) },
    (req, res) => {
      served.requests.push(req.url);
      if (served.stall) return;
      if (req.url === '/latest.json') {
        res.setHeader('content-type', 'application/json');
        res.end(served.manifest);
      } else if (req.url === '/wempo.tar.gz') {
        res.setHeader('content-length', served.archive.length);
        res.end(served.archive);
      } else {
        res.statusCode = 404;
        res.end();
      }
    });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));

  const key = fs.readFileSync(file('test.pub')).toString('base64');
  // Builds the program as `version` and installs it at `prefix`: a build of its own per version
  // that compiles only what the version, the endpoint, the key and the authority are read by,
  // and links the main build's libraries (brought up to date first) for the rest.
  const buildInstalled = (version, prefix) => {
    run('ninja', ['-C', MAIN_BUILD, 'wempo'], { timeout: 20 * 60 * 1000 });
    const build = path.join(BUILD, version);
    run('cmake', ['-S', ROOT, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=RelWithDebInfo', '-DWEMPO_TESTS=OFF',
      '-DWEMPO_BENCH=OFF', `-DWEMPO_PREBUILT_DIR=${MAIN_BUILD}`, `-DWEMPO_VERSION=${version}`,
      `-DWEMPO_UPDATE_ENDPOINT=https://127.0.0.1:${port}/latest.json`,
      `-DWEMPO_UPDATE_PUBLIC_KEY=${key}`, `-DWEMPO_UPDATE_CA_FILE=${file('ca.pem')}`]);
    run('ninja', ['-C', build, 'wempo', 'wempo_changelog'], { timeout: 20 * 60 * 1000 });
    run('cmake', ['--install', build, '--prefix', prefix]);
  };
  const tree = file('opt/wempo');
  buildInstalled('1.0.0', tree);
  // The installed 1.0.0 as it was first installed, for tests that need it back.
  const pristine = file('pristine-1.0.0');
  run('cp', ['-a', tree, pristine]);
  const releases = new Map();

  return {
    work, file, served, port, tree, run,
    // The install tree of another version of the same build, as a release would ship it:
    // an archive with the tree in one top folder. Built once per version.
    releaseArchive(version) {
      if (!releases.has(version)) {
        const stage = file(`stage-${version}`);
        buildInstalled(version, path.join(stage, `wempo-${version}-linux`));
        run('tar', ['-czf', file(`wempo-${version}.tar.gz`), '-C', stage, `wempo-${version}-linux`]);
        releases.set(version, fs.readFileSync(file(`wempo-${version}.tar.gz`)));
      }
      return releases.get(version);
    },
    // Puts the installed 1.0.0 back, with nothing beside it.
    resetTree() {
      fs.rmSync(path.dirname(tree), { recursive: true, force: true });
      fs.mkdirSync(path.dirname(tree));
      run('cp', ['-a', pristine, tree]);
    },
    // A tree of a few files in one top folder, as a release archive: a stand-in release whose
    // bin/wempo is whatever the test needs. `files` maps paths in the tree to
    // { content, mode }.
    treeArchive(name, files) {
      const stage = fs.mkdtempSync(file('stage-'));
      for (const [p, { content, mode = 0o644 }] of Object.entries(files)) {
        const target = path.join(stage, name, p);
        fs.mkdirSync(path.dirname(target), { recursive: true });
        fs.writeFileSync(target, content, { mode });
      }
      run('tar', ['-czf', path.join(stage, 'out.tar.gz'), '-C', stage, name]);
      const bytes = fs.readFileSync(path.join(stage, 'out.tar.gz'));
      fs.rmSync(stage, { recursive: true, force: true });
      return bytes;
    },
    // A signed-looking archive of `megabytes` of random bytes that is slow to check and to
    // unpack, and refused once unpacked: it holds two top folders, not one tree.
    async largeArchive(megabytes) {
      const stage = fs.mkdtempSync(file('large-'));
      for (const top of ['a', 'b']) fs.mkdirSync(path.join(stage, top));
      const fd = fs.openSync(path.join(stage, 'a', 'big.bin'), 'w');
      for (let i = 0; i < megabytes; i++) fs.writeSync(fd, crypto.randomBytes(1 << 20));
      fs.closeSync(fd);
      run('tar', ['-cf', path.join(stage, 'out.tar'), '-C', stage, 'a', 'b']);
      // Stored, not compressed: random bytes do not shrink, and level 0 is quick to make.
      await pipeline(fs.createReadStream(path.join(stage, 'out.tar')), zlib.createGzip({ level: 0 }),
        fs.createWriteStream(path.join(stage, 'out.tar.gz')));
      const bytes = fs.readFileSync(path.join(stage, 'out.tar.gz'));
      fs.rmSync(stage, { recursive: true, force: true });
      return bytes;
    },
    // Signed as a release of `version` for `platform` is: the trusted comment names it.
    sign(bytes, version, platform = PLATFORM) {
      fs.writeFileSync(file('artifact'), bytes);
      run('minisign', ['-S', '-s', file('test.key'), '-m', file('artifact'), '-x', file('artifact.minisig'),
        '-t', `Wempo ${version} ${platform}`]);
      fs.rmSync(file('artifact'));
      return fs.readFileSync(file('artifact.minisig')).toString('base64');
    },
    manifest(version, signature) {
      return JSON.stringify({
        version, notes: 'test', pub_date: '2026-12-16T00:00:00Z',
        platforms: { [PLATFORM]: { url: `https://127.0.0.1:${port}/wempo.tar.gz`, signature } },
      });
    },
    async stop() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      fs.rmSync(work, { recursive: true, force: true });
    },
  };
}

module.exports = { startUpdateFixture };
