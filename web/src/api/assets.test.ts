import { describe, expect, it } from 'vitest';
import { fromAssetUrl, toAssetUrl } from './assets';

describe('asset addresses', () => {
  it.each([
    ['/home/ana/Videos/Tavlet/Recording_20260101_101010/muxed_screen.mp4'],
    ['/home/ana/My Videos/take one.mp4'],
    ['/home/ana/clips/#1 intro.mp4'],
    ['/home/ana/100% done/a%20b.mp4'],
    ['/home/ana/what?/q&a=1.mp4'],
    ['/home/анна/Видео/запись.mp4'],
    ['/home/ana/فيديو/ویدیو.mp4'],
    ['/home/ana/映像/録画 ①.mp4'],
    ['/home/ana/emoji 🎬/clip.webm'],
  ])('%s round-trips', (path) => {
    const url = toAssetUrl(path);
    expect(url.startsWith('asset://localhost/')).toBe(true);
    // Nothing in the path may be read as a query, a fragment or a separator.
    expect(url.slice('asset://localhost/'.length)).not.toMatch(/[/?# ]/);
    expect(fromAssetUrl(url)).toBe(path);
  });

  it.each([
    ['plain path form, as the host also accepts', 'asset://localhost/home/ana/a%20b.mp4', '/home/ana/a b.mp4'],
    ['a query or fragment ends the path', 'asset://localhost/%2Fhome%2Fa.mp4?t=1#x', '/home/a.mp4'],
    ['a stray % stays as it is', 'asset://localhost/%2Fhome%2F100%zz.mp4', '/home/100%zz.mp4'],
    ['invalid UTF-8 becomes replacement characters', 'asset://localhost/%2Fa%FF.mp4', '/a\uFFFD.mp4'],
  ])('%s', (_name, url, path) => {
    expect(fromAssetUrl(url)).toBe(path);
  });

  it.each([['https://example.org/a.mp4'], ['/home/ana/a.mp4'], ['blob:asset://localhost/x'], ['']])(
    '%s is not an asset address',
    (url) => {
      expect(fromAssetUrl(url)).toBeNull();
    },
  );
});
