// The page's picture for the README: the sample's disks given, its files
// listed. `node tests/web/screenshot.js OUT.png`.
'use strict';
const f = require('./fixtures');
const browser = require('./browser');

(async () => {
  const why = browser.missing();
  if (why) throw new Error(`no screenshot: ${why}`);
  const site = await browser.serve(f.site);
  const b = await browser.browse();
  try {
    await b.page.goto(site.url);
    await b.page.setInputFiles('#files', f.sample.volumes);
    await b.page.locator('#rows tr').first().waitFor({ timeout: 10000 });
    await b.page.screenshot({ path: process.argv[2], fullPage: true });
  } finally {
    await b.close();
    await site.close();
  }
})().catch((e) => { console.error(e.message); process.exit(1); });
