import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The desktop shell serves the files from a custom URI scheme; a crossorigin attribute
// there would make WebKit demand CORS headers that the scheme handler does not send.
const dropCrossorigin = {
  name: 'hollenby-drop-crossorigin',
  transformIndexHtml: (html) => html.replace(/\s+crossorigin(?:="[^"]*")?/g, ''),
}

export default defineConfig({
  base: './',
  plugins: [vue(), dropCrossorigin],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One predictable set of files for the embedding step.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1024,
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/**/*.test.js'],
    restoreMocks: true,
  },
})
