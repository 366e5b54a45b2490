// The accessibility check: axe-core, sent into the page through the debugging protocol
// (the page's Content-Security-Policy refuses inline scripts, and the check must not need
// an exception to it), then run on the whole document.

import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const AXE_SOURCE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

async function injectAxe(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE_SOURCE);
}

/** The serious and critical violations of the page as it is now, one line each. */
export async function seriousViolations(page) {
  await injectAxe(page);
  return page.evaluate(async () => {
    // Contrast is judged on the colours at rest: a dialog still fading in blends its colours
    // with the page behind. Endless animations (spinners) are not waited for; the wait is bounded.
    const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
    await Promise.race([
      Promise.all(ending.map((a) => a.finished.catch(() => undefined))),
      new Promise((resolve) => setTimeout(resolve, 5000)),
    ]);
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}): ${n.target.join(' ')} — ${n.failureSummary?.split('\n').slice(1).join(' ')}`));
  });
}

/**
 * Headings out of order, one line each: axe's heading-order rule (a moderate one, so not among
 * the serious violations), and, over the headings a reader meets in document order, one that
 * skips a level or a first heading that is not of level 1.
 */
export async function headingOrderIssues(page) {
  await injectAxe(page);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { runOnly: ['heading-order'], resultTypes: ['violations'] });
    const issues = result.violations.flatMap((v) => v.nodes.map((n) => `heading-order: ${n.target.join(' ')}`));
    let previous = 0;
    for (const h of document.querySelectorAll('h1, h2, h3, h4, h5, h6, [role="heading"]')) {
      if (!h.checkVisibility()) continue;
      const level = Number(h.getAttribute('aria-level') ?? h.tagName.slice(1));
      if (level > previous + 1) issues.push(`h${level} "${h.textContent.trim()}" follows ${previous ? `h${previous}` : 'no heading'}`);
      previous = level;
    }
    return issues;
  });
}
