/// <reference types="vitest" />
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The page runs in the web engine of Qt 6.4 (Chromium 102).
export default defineConfig({
  plugins: [react()],
  base: '/',
  clearScreen: false,
  server: { port: 1421, strictPort: true },
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    // Canvas, media and camera tests run in a real browser (vitest.browser.config.ts).
    exclude: ['src/**/*.browser.test.ts', 'src/**/*.browser.test.tsx', 'node_modules/**'],
    environment: 'node',
    setupFiles: ['src/testing/patience.test-support.ts'],
    // A test fails on what it asserts, never on the machine's speed: a busy
    // two-core machine runs a component test several times slower than a quiet
    // one, and waits inside the tests allow up to 15 s.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // expect.poll's own default is one second; its waits return once they hold.
    expect: { poll: { timeout: 15_000 } },
  },
});
