import { createApp } from 'vue'
import App from './App.vue'
import './style.css'
import { installOverflowTitles } from './overflowTitle.js'

async function start() {
  // Development only: `?mock` puts a fake back end in place of the shell's binding.
  if (import.meta.env.DEV && new URLSearchParams(location.search).has('mock')) {
    const { installMockApp } = await import('../dev/mockApp.js')
    installMockApp(new URLSearchParams(location.search))
    // Lets the screenshot script open a toast or a confirm dialog.
    window.__hollenbyDev = await import('./state.js')
  }
  installOverflowTitles()
  createApp(App).mount('#app')
}

start()
