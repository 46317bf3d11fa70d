// The page in the system's own Chromium, driven by playwright-core (which
// downloads no browser), served from 127.0.0.1 by the test itself as any
// static web server would serve build/web.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const f = require('./fixtures');

// The Chromium to drive: TAV_CHROMIUM, else chromium on PATH; null when none.
function chromiumPath() {
  if (process.env.TAV_CHROMIUM) return fs.existsSync(process.env.TAV_CHROMIUM) ? process.env.TAV_CHROMIUM : null;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) { /* not this one */ }
  }
  return null;
}

// Why the page cannot be tested here; null when it can.
function missing() {
  const site = f.missing('site');
  if (site) return site;
  if (!chromiumPath()) {
    return process.env.TAV_CHROMIUM ? `no chromium at ${process.env.TAV_CHROMIUM} (TAV_CHROMIUM)`
      : 'no chromium on PATH (TAV_CHROMIUM names another)';
  }
  try {
    require.resolve('playwright-core', { paths: [path.join(f.root, 'web')] });
  } catch (e) {
    return 'no playwright-core in web/node_modules (scripts/setup installs it)';
  }
  return null;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the files of `dir` on 127.0.0.1 at a free port: { url, close }.
function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(new URL(request.url, 'http://x').pathname)) || 'index.html';
    const file = path.join(dir, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// A browser on a fresh profile, as the machine's browser tests start it:
// { context, page, close }.
async function browse() {
  const { chromium } = require(require.resolve('playwright-core', { paths: [path.join(f.root, 'web')] }));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tavweb-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    acceptDownloads: true,
    viewport: { width: 900, height: 640 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const page = context.pages()[0] || await context.newPage();
  return {
    context, page,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { missing, serve, browse };
