/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  darkMode: 'class',
  theme: {
    extend: {
      colors: {
        surface: {
          DEFAULT: '#0d0d0d',
          50: '#1a1a1a',
          100: '#222222',
          200: '#2a2a2a',
          300: '#333333',
        },
        accent: '#ff4757',
        'text-primary': '#f0f0f0',
        'text-secondary': '#888888',
        'text-muted': '#555555',
        hairline: { DEFAULT: '#ffffff0f', hover: '#ffffff1f' },
      },
      fontFamily: {
        sans: ['"Plus Jakarta Sans"', 'Inter', '-apple-system', 'BlinkMacSystemFont', 'sans-serif'],
        mono: ['"JetBrains Mono"', '"Fira Code"', 'monospace'],
      },
      boxShadow: {
        'glow-sm': '0 0 10px rgba(255, 71, 87, 0.15)',
        tooltip: '0 8px 32px rgba(0, 0, 0, 0.8)',
      },
      keyframes: {
        'fade-in': { from: { opacity: '0' }, to: { opacity: '1' } },
      },
      animation: {
        'fade-in': 'fade-in 0.2s ease-out',
      },
    },
  },
  plugins: [],
  // The utilities' variable defaults (transform, shadow, ring, filter) go on the
  // elements whose classes read them, not on every element and its ::before and
  // ::after: four dozen custom properties on each element doubled the style
  // cost of every element the editor adds (its whole tree after a recording).
  experimental: { optimizeUniversalDefaults: true },
};
