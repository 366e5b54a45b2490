// Time-limited download links. The launcher's back end downloads archives
// and installers without the session cookie, so each link carries its own
// expiry and an HMAC over the path and that expiry.

import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

export class LinkSigner {
  /**
   * @param {string} publicOrigin base address written into links
   * @param {number} ttlSeconds
   * @param {Buffer} [key]
   */
  constructor(publicOrigin, ttlSeconds, key = randomBytes(32)) {
    this.publicOrigin = publicOrigin;
    this.ttlSeconds = ttlSeconds;
    this.key = key;
  }

  /** @param {string} path @param {number} expires */
  #mac(path, expires) {
    return createHmac('sha256', this.key).update(`${path}\n${expires}`).digest();
  }

  /** @param {string} path absolute path, already URL-encoded */
  sign(path, nowMs = Date.now()) {
    const expires = Math.floor(nowMs / 1000) + this.ttlSeconds;
    const sig = this.#mac(path, expires).toString('base64url');
    return `${this.publicOrigin}${path}?expires=${expires}&sig=${sig}`;
  }

  /**
   * @param {string} path the request's raw path
   * @param {string | undefined} expiresText
   * @param {string | undefined} sig
   */
  verify(path, expiresText, sig, nowMs = Date.now()) {
    const expires = Number(expiresText);
    if (!Number.isInteger(expires) || !sig || expires < nowMs / 1000) return false;
    const expected = this.#mac(path, expires);
    const given = Buffer.from(sig, 'base64url');
    return given.length === expected.length && timingSafeEqual(given, expected);
  }
}
